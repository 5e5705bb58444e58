#!/usr/bin/env python3
"""Checks of the packages that tools/dist builds; one per command line, each ending with
status 1 and the problems found, or 0.

    check_packages.py lintian DEB-FOLDER                   source and binaries, every level
    check_packages.py blhc DEB-FOLDER                      the build log's compile lines
    check_packages.py deb DEB-FOLDER VERSION SOURCE        metadata and contents
    check_packages.py dsc DEB-FOLDER WORK SOURCE           a build from the .dsc: same bytes
    check_packages.py guard WORK SOURCE                    the login file's length at configure
    check_packages.py archive WORK VERSION SOURCE          built twice, then looked into
    check_packages.py doszip WORK VERSION SOURCE           built twice, then looked into
    check_packages.py install WORK VERSION SOURCE          make install with DESTDIR, PREFIX
"""
import glob
import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

PACKAGE = 'vt7100-menu'
problems = []
# The pages the README links to, installed beside it.
INSTALLED_DOCS = {'share/doc/menu/doc/' + name for name in
                  ('usage.md', 'menufile.md', 'login.md', 'accessibility.md', 'posix.md',
                   'terminals.md')}


def problem(text):
    problems.append(text)


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def finish():
    for text in problems:
        print('PROBLEM:', text)
    sys.exit(1 if problems else 0)


def source_date_epoch(source):
    """The one time of every package: the newest debian/changelog entry's."""
    return int(run('dpkg-parsechangelog', '-l', os.path.join(source, 'debian/changelog'),
                   '-S', 'Timestamp'))


def debian_version(source):
    return run('dpkg-parsechangelog', '-l', os.path.join(source, 'debian/changelog'),
               '-S', 'Version').strip()


def the_debs(folder):
    debs = sorted(glob.glob(os.path.join(folder, f'{PACKAGE}_*.deb')))
    dbgsyms = sorted(glob.glob(os.path.join(folder, f'{PACKAGE}-dbgsym_*.deb')))
    if len(debs) != 1 or len(dbgsyms) != 1:
        sys.exit(f'not one package and one -dbgsym package in {folder}: {debs + dbgsyms}')
    return debs[0], dbgsyms[0]


# ---------------------------------------------------------------- lintian

def the_changes(folder):
    changes = glob.glob(os.path.join(folder, f'{PACKAGE}_*.changes'))
    if len(changes) != 1:
        sys.exit(f'not one .changes in {folder}: {changes}')
    return changes[0]


def check_lintian(folder):
    """Source and binaries at every level, pedantic and experimental included: every tag
    that is not a fault is overridden in debian/ with its reason, so none may show."""
    result = subprocess.run(['lintian', '--fail-on', 'error,warning', '--pedantic',
                             '--info', '--display-experimental', the_changes(folder)],
                            capture_output=True, text=True)
    print(result.stdout, end='')
    tags = [line for line in result.stdout.splitlines() if re.match(r'^[EWIPX]: ', line)]
    if result.returncode != 0 or tags:
        problem(f'lintian: status {result.returncode}, {len(tags)} tags not overridden\n'
                + result.stderr)
    finish()


def check_blhc(folder):
    """Every compile and link of the build with the flags of dpkg-buildflags, PIE and
    bindnow included."""
    log = os.path.join(folder, 'build.log')
    result = subprocess.run(['blhc', '--all', log], capture_output=True, text=True)
    print(result.stdout, end='')
    if result.returncode != 0 or result.stdout.strip():
        problem(f'blhc --all: status {result.returncode}, '
                f'{len(result.stdout.splitlines())} lines\n' + result.stderr)
    with open(log) as f:
        compiles = [line for line in f if re.match(r'^/usr/bin/c\+\+ .* -c ', line)]
    print(f'{len(compiles)} compile lines')
    if not compiles:
        problem('no compile line in the build log: blhc had nothing to check')
    finish()


# ---------------------------------------------------------------- the Debian package

def elf_needed(path):
    return re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run('readelf', '-d', path))


def owner_of_library(soname):
    """The Debian packages that hold the library the dynamic linker would load: the one
    of this machine's multiarch folder."""
    triplet = run('gcc', '-dumpmachine').strip()
    paths = set()
    for line in run('/sbin/ldconfig', '-p').splitlines():
        match = re.match(r'\s*(\S+) \([^)]*\) => (\S+)', line)
        if match and match.group(1) == soname and f'/{triplet}/' in match.group(2):
            paths.add(match.group(2))
    owners = set()
    for path in paths:
        for candidate in {path, os.path.realpath(path)}:
            result = subprocess.run(['dpkg-query', '-S', candidate], capture_output=True, text=True)
            for line in result.stdout.splitlines():
                owners.update(name.split(':')[0].strip() for name in line.split(': ')[0].split(','))
    return owners


def depends_names(field):
    names = set()
    for part in filter(None, (p.strip() for p in field.split(','))):
        for alternative in part.split('|'):
            names.add(re.split(r'[\s(:]', alternative.strip())[0])
    return names


def check_hardening(path, name):
    header = run('readelf', '-h', '-d', '-l', '--dyn-syms', '-W', path)
    if not re.search(r'Type:\s+DYN', header):
        problem(f'{name} is not a position-independent executable')
    if 'BIND_NOW' not in header and not re.search(r'FLAGS_1\).*\bNOW\b', header):
        problem(f'{name} is not linked with -z now')
    if 'GNU_RELRO' not in header:
        problem(f'{name} has no read-only relocations (-z relro)')
    if '__stack_chk_fail' not in header:
        problem(f'{name} is built without the stack protector')
    if not re.search(r'__\w+_chk\b', header):
        problem(f'{name} calls no fortified function (_FORTIFY_SOURCE)')
    if '.symtab' in run('readelf', '-S', '-W', path):
        problem(f'{name} is not stripped')


def build_id(path):
    match = re.search(r'Build ID: ([0-9a-f]+)', run('readelf', '-n', path))
    return match.group(1) if match else None


def check_deb(folder, version, source):
    deb, dbgsym = the_debs(folder)
    upstream = version
    version = debian_version(source)
    if version.split('-')[0] != upstream:
        problem(f'debian/changelog is at {version}, CMakeLists.txt at {upstream}')
    fields = {}
    for key in ('Package', 'Version', 'Architecture', 'Multi-Arch', 'Depends', 'Section',
                'Priority', 'Maintainer', 'Description'):
        fields[key] = run('dpkg-deb', '-f', deb, key).strip()
    info = run('dpkg-deb', '-I', deb)
    print(info)
    architecture = run('dpkg', '--print-architecture').strip()
    expected = {'Package': PACKAGE, 'Version': version, 'Architecture': architecture,
                'Multi-Arch': 'foreign'}
    for key, want in expected.items():
        if fields[key] != want:
            problem(f'{key}: {fields[key]!r}, expected {want!r}')
    if os.path.basename(deb) != f'{PACKAGE}_{version}_{architecture}.deb':
        problem(f'file name {os.path.basename(deb)}')

    root = tempfile.mkdtemp(prefix='deb-contents-')
    debug = tempfile.mkdtemp(prefix='deb-dbgsym-')
    try:
        run('dpkg', '-x', deb, root)
        run('dpkg', '-x', dbgsym, debug)
        files = {os.path.relpath(os.path.join(top, name), root)
                 for top, _, names in os.walk(root) for name in names}
        print('\n'.join(sorted(files)))
        doc = f'usr/share/doc/{PACKAGE}'
        if not os.path.isdir(os.path.join(root, 'etc/vt7100')):
            problem('etc/vt7100, the login menu\'s folder, is missing')
        with open(os.path.join(root, 'usr/bin/menu'), 'rb') as f:
            if b'/etc/vt7100/vt7100.dat' not in f.read():
                problem('usr/bin/menu does not read /etc/vt7100/vt7100.dat at login')
        for must in ('usr/bin/menu', f'usr/libexec/{PACKAGE}/notice', 'usr/share/man/man1/menu.1.gz',
                     'usr/share/man/man5/vt7100.dat.5.gz', f'{doc}/copyright',
                     f'{doc}/changelog.Debian.gz', f'{doc}/examples/vt7100.dat'):
            if must not in files:
                problem(f'{must} is missing')
        # Names other packages own: licenseutils has /usr/bin/notice and notice.1.
        for clash in files:
            if re.match(r'usr/(s?bin|games)/notice$|usr/share/man/.*/notice\.', clash):
                problem(f'{clash} clashes with licenseutils')
        with open(os.path.join(source, 'examples/vt7100.dat'), 'rb') as f:
            sample = f.read()
        with open(os.path.join(root, doc, 'examples/vt7100.dat'), 'rb') as f:
            if f.read() != sample:
                problem('the sample menu file differs from examples/vt7100.dat')
        for page in ('usr/share/man/man1/menu.1.gz', 'usr/share/man/man5/vt7100.dat.5.gz'):
            with gzip.open(os.path.join(root, page), 'rt') as f:
                title = f.readline()
            if f'"menu {upstream}"' not in title:
                problem(f'{page}: title line {title.strip()!r} without the version')
        with gzip.open(os.path.join(root, 'usr/share/man/man1/menu.1.gz'), 'rt') as f:
            page = f.read()
        if 'notice (1)' in page or f'/usr/libexec/{PACKAGE}/notice' not in page:
            problem('menu.1 points to notice(1), another package\'s page, not to our notice')

        # Dependencies: exactly the packages of the libraries the programs link.
        linked = set()
        for program, name in (('usr/bin/menu', 'menu'), (f'usr/libexec/{PACKAGE}/notice', 'notice')):
            path = os.path.join(root, program)
            with open(path, 'rb') as f:
                if f'@(#){name} {upstream}'.encode() not in f.read():
                    problem(f'{program} does not carry "@(#){name} {upstream}"')
            for soname in elf_needed(path):
                owners = owner_of_library(soname)
                if not owners:
                    problem(f'{program} links {soname}, which no installed package holds')
                linked |= owners
            check_hardening(path, program)
            identity = build_id(path)
            if identity is None:
                problem(f'{program} has no build id')
            elif not os.path.exists(os.path.join(
                    debug, 'usr/lib/debug/.build-id', identity[:2], identity[2:] + '.debug')):
                problem(f'the -dbgsym package has no debug file for {program}')
        depends = depends_names(fields['Depends'])
        print('linked from the packages:', sorted(linked), '; Depends:', sorted(depends))
        if depends - linked:
            problem(f'Depends names {sorted(depends - linked)}, which the programs do not link')
        if linked - depends:
            problem(f'the programs link {sorted(linked - depends)}, not in Depends')
    finally:
        shutil.rmtree(root)
        shutil.rmtree(debug)
    finish()


# ---------------------------------------------------------------- the source package

def check_dsc(folder, work, source):
    """The source package as make deb leaves it: 3.0 (quilt), an orig tarball of the tree
    made alike every time; and built from its .dsc in another folder, as a Debian
    builder would (dpkg taking SOURCE_DATE_EPOCH from debian/changelog itself), the same
    bytes as make deb's packages."""
    version = debian_version(source)
    upstream = version.split('-')[0]
    dsc = os.path.join(folder, f'{PACKAGE}_{version}.dsc')
    orig = os.path.join(folder, f'{PACKAGE}_{upstream}.orig.tar.gz')
    with open(dsc) as f:
        fields = f.read()
    print(fields)
    if not re.search(r'^Format: 3\.0 \(quilt\)$', fields, re.M):
        problem('the .dsc is not of format 3.0 (quilt)')
    for name in (os.path.basename(orig), f'{PACKAGE}_{version}.debian.tar.xz'):
        if not re.search(rf' {re.escape(name)}$', fields, re.M):
            problem(f'the .dsc does not list {name}')
    if not re.search(r'^Testsuite: autopkgtest$', fields, re.M):
        problem('the .dsc does not announce its autopkgtest')

    epoch = source_date_epoch(source)
    top = f'{PACKAGE}-{upstream}'
    with tarfile.open(orig) as archive:
        members = archive.getmembers()
    names = [m.name for m in members]
    # In tar's --sort=name order: a folder's entries by name, each folder's own below it.
    if names != sorted(names, key=lambda n: n.split('/')):
        problem('orig tarball: entries not sorted')
    for m in members:
        if m.name != top and not m.name.startswith(top + '/'):
            problem(f'orig tarball: {m.name} outside {top}/')
        if m.name == top + '/debian' or m.name.startswith(top + '/debian/'):
            problem(f'orig tarball: {m.name}: debian/ belongs to the .debian.tar.xz')
        if (m.uid, m.gid) != (0, 0) or m.mtime != epoch:
            problem(f'orig tarball: {m.name} owned {m.uid}:{m.gid}, time {m.mtime}, not 0:0, {epoch}')
            break
    for must in ('CMakeLists.txt', 'menu/main.cpp', 'tools/dist/deb.sh', 'LICENSE'):
        if f'{top}/{must}' not in names:
            problem(f'orig tarball lacks {must}')
    again = os.path.join(work, 'orig')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(again)
    run('sh', '-c', '. tools/dist/common.sh && make_orig "$0"', again, cwd=source)
    if sha256(os.path.join(again, os.path.basename(orig))) != sha256(orig):
        problem('the orig tarball made twice from the tree differs')

    unpacked = os.path.join(work, 'source')
    run('dpkg-source', '-x', dsc, unpacked)
    env = {k: v for k, v in os.environ.items() if k != 'SOURCE_DATE_EPOCH'}
    jobs = os.environ.get('JOBS', '2')
    if 'parallel=' not in env.get('DEB_BUILD_OPTIONS', ''):
        env['DEB_BUILD_OPTIONS'] = (env.get('DEB_BUILD_OPTIONS', '') + f' parallel={jobs}').strip()
    with open(os.path.join(work, 'build.log'), 'w') as log:
        built = subprocess.run(['dpkg-buildpackage', '-us', '-uc', '-b'], cwd=unpacked,
                               env=env, stdout=log, stderr=subprocess.STDOUT)
    if built.returncode != 0:
        with open(os.path.join(work, 'build.log')) as log:
            print(''.join(log.readlines()[-60:]))
        problem(f'dpkg-buildpackage from the .dsc failed ({built.returncode})')
        finish()
    for ours, theirs in zip(the_debs(folder), the_debs(work)):
        print(f'{sha256(ours)}  {ours}\n{sha256(theirs)}  {theirs}')
        if sha256(ours) != sha256(theirs):
            problem(f'{os.path.basename(ours)}: make deb and the build from the .dsc differ')
    finish()


# ---------------------------------------------------------------- the login file's length

def check_guard(work, source):
    """A login menu file whose name menu could never open (over 79 characters) stops
    the configure with the reason, whether named or made by make install's PREFIX; one
    of 79 characters is built."""
    tail = '/etc/vt7100/vt7100.dat'
    def name(length):
        return '/' + 'p' * (length - len(tail) - 1) + tail
    cases = [
        ('named, 80 characters', ['cmake', '-S', source, '-B', os.path.join(work, 'named80'),
                                  '-DMENU_TESTS=OFF', f'-DMENU_LOGIN_MENU_FILE={name(80)}'], False),
        ('named, 79 characters', ['cmake', '-S', source, '-B', os.path.join(work, 'named79'),
                                  '-DMENU_TESTS=OFF', f'-DMENU_LOGIN_MENU_FILE={name(79)}'], True),
        ('from CMAKE_INSTALL_PREFIX, 80', ['cmake', '-S', source, '-B', os.path.join(work, 'prefix80'),
                                           '-DMENU_TESTS=OFF',
                                           f'-DCMAKE_INSTALL_PREFIX={name(80)[:-len(tail)]}'], False),
        ('make install PREFIX=, 80', ['make', '-C', source, 'install',
                                      f'PREFIX={name(80)[:-len(tail)]}',
                                      f'RELEASE_BUILD={os.path.join(work, "release80")}',
                                      f'DESTDIR={os.path.join(work, "destdir")}'], False),
    ]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for what, command, builds in cases:
        result = subprocess.run(command, capture_output=True, text=True)
        said = 'menu opens file names of at most 79' in ' '.join((result.stdout + result.stderr).split())
        print(f'{what}: status {result.returncode}, the reason given: {said}')
        if builds and (result.returncode != 0 or said):
            problem(f'{what}: refused\n{result.stderr}')
        if not builds and (result.returncode == 0 or not said):
            problem(f'{what}: status {result.returncode}, reason given: {said}\n{result.stderr}')
    if os.path.exists(os.path.join(work, 'destdir')):
        problem('make install with the long PREFIX installed something')
    finish()


# ---------------------------------------------------------------- the reproducible builds

def build_twice(script, work, source):
    """The package built from scratch in work/a and work/b; the paths of the two."""
    outputs = []
    for side in ('a', 'b'):
        folder = os.path.join(work, side)
        shutil.rmtree(folder, ignore_errors=True)
        out = run(os.path.join(source, 'tools/dist', script), folder,
                  os.path.join(folder, 'out')).strip().splitlines()[-1]
        outputs.append(out)
    for path in outputs:
        print(f'{sha256(path)}  {os.path.getsize(path):8}  {path}')
    with open(outputs[0], 'rb') as a, open(outputs[1], 'rb') as b:
        if a.read() != b.read():
            problem('two builds of the same commit differ')
    return outputs[0]


def check_archive(work, version, source):
    path = build_twice('archive.sh', work, source)
    epoch = source_date_epoch(source)
    machine = run('gcc', '-dumpmachine').split('-')[0]
    top = f'menu-{version}-{machine}-linux'
    if os.path.basename(path) != top + '.tar.gz':
        problem(f'archive named {os.path.basename(path)}')
    with open(path, 'rb') as f:
        raw = f.read()
    if raw[4:8] != b'\0\0\0\0' or raw[3] & 0x08:
        problem('gzip header with a time or a name')
    expected = {'README', 'bin/menu', 'bin/notice', 'share/man/man1/menu.1',
                'share/man/man1/notice.1', 'share/man/man5/vt7100.dat.5',
                'share/doc/menu/examples/vt7100.dat', 'share/doc/menu/README.md'} | INSTALLED_DOCS
    with tarfile.open(path) as archive:
        members = archive.getmembers()
        names = [m.name for m in members]
        if names != sorted(names, key=lambda n: n.split('/')):
            problem('entries not sorted')
        files = {m.name[len(top) + 1:] for m in members if m.isfile()}
        if files != expected:
            problem(f'files {sorted(files ^ expected)} differ from the expected set')
        for m in members:
            if not m.name.startswith(top + '/') and m.name != top:
                problem(f'{m.name} outside {top}/')
            if (m.uid, m.gid, m.uname, m.gname) not in ((0, 0, '', ''), (0, 0, 'root', 'root')):
                problem(f'{m.name} owned by {m.uid}:{m.gid} {m.uname}:{m.gname}')
            if m.mtime != epoch:
                problem(f'{m.name} has time {m.mtime}, not the last commit\'s {epoch}')
        for name in ('menu', 'notice'):
            data = archive.extractfile(f'{top}/bin/{name}').read()
            if f'@(#){name} {version}'.encode() not in data:
                problem(f'bin/{name} does not carry its version')
            mode = archive.getmember(f'{top}/bin/{name}').mode
            if mode & 0o111 != 0o111:
                problem(f'bin/{name} is not executable ({oct(mode)})')
            with tempfile.NamedTemporaryFile() as program:
                program.write(data)
                program.flush()
                headers = run('readelf', '-l', '-d', program.name)
                if 'INTERP' in headers or '(NEEDED)' in headers:
                    problem(f'bin/{name} is not static')
        for page in ('share/man/man1/menu.1', 'share/man/man1/notice.1', 'share/man/man5/vt7100.dat.5'):
            title = archive.extractfile(f'{top}/{page}').readline().decode()
            if f'"menu {version}"' not in title:
                problem(f'{page}: title line {title.strip()!r} without the version')
        readme = archive.extractfile(f'{top}/README').read().decode()
        if version not in readme or '@' in readme:
            problem('README without the version, or with a placeholder left')
    finish()


def is_8_3(name):
    return all(re.fullmatch(r'[A-Z0-9_~!#$%&\-]{1,8}(\.[A-Z0-9_~!#$%&\-]{1,3})?', part)
               for part in name.rstrip('/').split('/'))


def check_dos_text(name, data, columns=79):
    if b'\n' in data.replace(b'\r\n', b'') or b'\r' in data.replace(b'\r\n', b''):
        problem(f'{name}: a line end that is not CR LF')
    if not data.endswith(b'\r\n'):
        problem(f'{name}: the last line has no CR LF')
    text = data.decode('cp437')
    for number, line in enumerate(text.split('\r\n'), 1):
        if len(line) > columns:
            problem(f'{name}:{number}: {len(line)} columns')
        if any(ord(c) < 32 for c in line):
            problem(f'{name}:{number}: a control character')
    return text


def check_doszip(work, version, source):
    path = build_twice('doszip.sh', work, source)
    run('unzip', '-tq', path)
    epoch = source_date_epoch(source)
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        if names != sorted(names, key=lambda n: n.split('/')):
            problem('entries not sorted')
        for info in infos:
            if not is_8_3(info.filename):
                problem(f'{info.filename}: not an 8.3 name')
            if info.extra:
                problem(f'{info.filename}: extra fields (times, owners)')
        files = {n for n in names if not n.endswith('/')}
        expected = {'APPINFO/VTMENU.LSM', 'BIN/MENU.COM', 'BIN/NOTICE.COM', 'DOC/VTMENU/MENU.TXT',
                    'DOC/VTMENU/VT7100.DAT', 'SOURCE/VTMENU/SOURCES.ZIP'}
        if files != expected:
            problem(f'files {sorted(files ^ expected)} differ from the expected set')
            finish()
        lsm = check_dos_text('VTMENU.LSM', archive.read('APPINFO/VTMENU.LSM'))
        entries = dict(re.findall(r'^([A-Za-z-]+):[ \t]*([^\r\n]*)', lsm, re.M))
        if not lsm.startswith('Begin3\r\n') or not lsm.endswith('End\r\n'):
            problem('the LSM is not Begin3 ... End')
        if entries.get('Version') != version:
            problem(f'LSM version {entries.get("Version")!r}')
        manual = check_dos_text('MENU.TXT', archive.read('DOC/VTMENU/MENU.TXT'))
        if version not in manual or '@' in manual:
            problem('the manual without the version, or with a placeholder left')
        sample = check_dos_text('VT7100.DAT', archive.read('DOC/VTMENU/VT7100.DAT'))
        with open(os.path.join(source, 'examples/dos/vt7100.dat')) as f:
            if sample != f.read().replace('\n', '\r\n'):
                problem('VT7100.DAT is not examples/dos/vt7100.dat')
        for name in ('MENU', 'NOTICE'):
            if f'@(#){name.lower()} {version}'.encode() not in archive.read(f'BIN/{name}.COM'):
                problem(f'{name}.COM does not carry its version')
        with zipfile.ZipFile(io.BytesIO(archive.read('SOURCE/VTMENU/SOURCES.ZIP'))) as sources:
            inner = set(sources.namelist())
            for must in ('CMakeLists.txt', 'CMakePresets.json', 'menu/main.cpp', 'pc/dos/com.ld'):
                if f'menu-{version}/{must}' not in inner:
                    problem(f'SOURCES.ZIP lacks {must}')
        import time
        stamp = time.gmtime(epoch)
        for info in infos:
            if info.date_time[:5] != (stamp.tm_year, stamp.tm_mon, stamp.tm_mday,
                                      stamp.tm_hour, stamp.tm_min):
                problem(f'{info.filename}: time {info.date_time}, not the last commit\'s')
                break
    finish()


# ---------------------------------------------------------------- make install

def check_install(work, version, source):
    destdir = os.path.join(work, 'destdir')
    shutil.rmtree(destdir, ignore_errors=True)
    prefix = '/opt/menu-test'
    run('make', '-C', source, 'install', f'DESTDIR={destdir}', f'PREFIX={prefix}')
    root = destdir + prefix
    files = {os.path.relpath(os.path.join(top, name), root)
             for top, _, names in os.walk(destdir) for name in names}
    expected = {'bin/menu', 'bin/notice', 'share/man/man1/menu.1', 'share/man/man1/notice.1',
                'share/man/man5/vt7100.dat.5', 'share/doc/menu/examples/vt7100.dat',
                'share/doc/menu/README.md'} | INSTALLED_DOCS
    if files != expected:
        problem(f'installed {sorted(files)}, expected {sorted(expected)}')
    for name in ('menu', 'notice'):
        path = os.path.join(root, 'bin', name)
        if not os.access(path, os.X_OK):
            problem(f'bin/{name} is not executable')
            continue
        # The release programs: static (musl, or the system's static C library).
        headers = run('readelf', '-l', '-d', path)
        cache = os.path.join(source, 'build-release/CMakeCache.txt')
        with open(cache) as f:
            libc = re.search(r'^MENU_LIBC:STRING=(.*)$', f.read(), re.M).group(1)
        if libc != 'system-dynamic' and ('INTERP' in headers or '(NEEDED)' in headers):
            problem(f'bin/{name} is not the static release program ({libc})')
        with open(path, 'rb') as f:
            if f'@(#){name} {version}'.encode() not in f.read():
                problem(f'bin/{name} does not carry its version')
    finish()


def main():
    command, args = sys.argv[1], sys.argv[2:]
    {'lintian': check_lintian, 'blhc': check_blhc, 'deb': check_deb, 'dsc': check_dsc,
     'guard': check_guard, 'archive': check_archive, 'doszip': check_doszip,
     'install': check_install}[command](*args)


if __name__ == '__main__':
    main()
