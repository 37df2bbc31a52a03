# The machine's own Debian package sources, rewritten as another entry type.
# Plain bash, sed and grep only: install-deps runs this before anything else
# is installed (a minimal Debian has no Python).
#
#   debian_sources TYPE DIR   writes the machine's enabled Debian "deb" entries
#                             with their type set to TYPE (deb or deb-src) into
#                             DIR/debian.sources (deb822 stanzas) and
#                             DIR/debian.list (one-line entries); a file with no
#                             entry is not written. Fails when there is none.
# The entries keep their URIs, suites, components and keyring, so a mirror or
# proxy the machine uses keeps working; entries for other distributions (a
# vendor's repository) are left out.

# A suite of this release: bookworm, bookworm-updates, bookworm-security...
debian_is_release_suite() {
    local codename=$1 suite
    shift
    for suite in "$@"; do
        [ "$suite" = "$codename" ] || [ "${suite#"$codename"-}" != "$suite" ] && return 0
    done
    return 1
}

# debian_stanza_out TYPE CODENAME LINE...: one deb822 stanza, kept when it is an
# enabled deb entry for this release; printed with Types set to TYPE.
debian_stanza_out() {
    local type=$1 codename=$2 line types="" suites="" enabled=yes
    shift 2
    for line in "$@"; do
        case "$line" in
            Types:*) types=${line#Types:} ;;
            Suites:*) suites=${line#Suites:} ;;
            Enabled:*) enabled=$(echo "${line#Enabled:}" | tr -d ' \t') ;;
        esac
    done
    # shellcheck disable=SC2086 # the fields are lists of words
    [ "$enabled" != no ] && echo " $types " | grep -q ' deb ' &&
        debian_is_release_suite "$codename" $suites || return 0
    for line in "$@"; do
        case "$line" in
            Types:*) echo "Types: $type" ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
    echo
}

debian_sources() {
    local type=$1 dir=$2 etc=${DEBIAN_SOURCES_ETC:-/etc} codename file line words rest suite
    codename=$(sed -n 's/^VERSION_CODENAME=//p' "$etc/os-release" | tr -d '"')
    rm -f "$dir/debian.sources" "$dir/debian.list"
    for file in "$etc"/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        local stanza=()
        while IFS= read -r line || [ -n "$line" ]; do
            case "$line" in
                '#'*) continue ;;
                '')
                    [ ${#stanza[@]} -gt 0 ] && debian_stanza_out "$type" "$codename" "${stanza[@]}"
                    stanza=()
                    ;;
                *) stanza+=("$line") ;;
            esac
        done < "$file"
        [ ${#stanza[@]} -gt 0 ] && debian_stanza_out "$type" "$codename" "${stanza[@]}"
    done > "$dir/debian.sources.new"
    for file in "$etc"/apt/sources.list "$etc"/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        while read -r -a words || [ ${#words[@]} -gt 0 ]; do
            [ ${#words[@]} -ge 3 ] && [ "${words[0]}" = deb ] || continue
            rest=("${words[@]:1}")
            # deb [options] URI SUITE COMPONENTS...
            if [ "${rest[0]:0:1}" = "[" ]; then
                while [ "${rest[0]: -1}" != "]" ] && [ ${#rest[@]} -gt 1 ]; do
                    rest=("${rest[0]} ${rest[1]}" "${rest[@]:2}")
                done
                suite=${rest[2]:-}
            else
                suite=${rest[1]}
            fi
            debian_is_release_suite "$codename" "$suite" && echo "$type ${rest[*]}"
        done < "$file"
    done > "$dir/debian.list.new"
    local found=0
    for file in debian.sources debian.list; do
        if [ -s "$dir/$file.new" ]; then
            mv "$dir/$file.new" "$dir/$file"
            found=1
        else
            rm -f "$dir/$file.new"
        fi
    done
    [ $found -eq 1 ] || {
        echo "found no Debian 'deb' entry for $codename in the apt configuration" >&2
        return 1
    }
}
