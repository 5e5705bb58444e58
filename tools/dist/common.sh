# What the package scripts share; sourced with the tree's top as the current folder.

# The version, from its one place: project() in CMakeLists.txt.
version=$(sed -n 's/^project(menu VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }

# The time every file of a package carries: the last commit's, so that two builds of
# one commit give the same bytes. Outside a git checkout, the time of the newest
# changelog entry.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || true)
    if [ -z "$SOURCE_DATE_EPOCH" ]; then
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
    fi
fi
export SOURCE_DATE_EPOCH

# The tree's files into folder $1: those git knows (tracked, or new and not ignored),
# else everything but build output.
copy_tree() {
    mkdir -p "$1"
    if git rev-parse --show-toplevel > /dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' copy |
            tar --null -T - -cf - | tar -xf - -C "$1"
    else
        tar --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -xf - -C "$1"
    fi
}
