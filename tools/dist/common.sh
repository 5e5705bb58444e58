# What the package scripts share; sourced with the tree's top as the current folder.

# The version, from its one place: project() in CMakeLists.txt.
version=$(sed -n 's/^project(menu VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }

# The time every file of a package carries, one rule for all of them: the date of the
# newest debian/changelog entry, as dpkg-buildpackage takes it, so that make deb, a
# build from the source package and the other packages of a release all carry the
# release's date, whatever the checkout. A SOURCE_DATE_EPOCH already set wins.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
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

# The Debian package's version (upstream-revision) and its upstream part, which must be
# the version of CMakeLists.txt.
debian_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "${debian_version%-*}" != "$version" ]; then
    echo "debian/changelog is at $debian_version, CMakeLists.txt at $version: add a changelog entry" >&2
    exit 1
fi

# The source of a release, vt7100-menu_<version>.orig.tar.gz, into folder $1: the tree
# as copy_tree takes it less debian/ (the Debian source package carries that beside
# it), under vt7100-menu-<version>/. Same files, same bytes: entries sorted, owned by
# 0:0, all of SOURCE_DATE_EPOCH, modes from the executable bit alone, gzip without a
# name or time.
make_orig() {
    orig_stage=$1/orig-stage
    rm -rf "$orig_stage"
    copy_tree "$orig_stage/vt7100-menu-$version"
    rm -rf "$orig_stage/vt7100-menu-$version/debian"
    tar -C "$orig_stage" --sort=name --format=ustar --owner=0 --group=0 --numeric-owner \
        --mode='u+rwX,go+rX,go-w' --mtime="@$SOURCE_DATE_EPOCH" -cf - "vt7100-menu-$version" |
        gzip -9 -n > "$1/vt7100-menu_$version.orig.tar.gz"
    rm -rf "$orig_stage"
}
