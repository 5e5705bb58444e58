#!/usr/bin/env python3
"""The DOS package in the form FreeDOS packages take:

    APPINFO/VTMENU.LSM         the package's description (LSM)
    BIN/MENU.COM, BIN/NOTICE.COM
    DOC/VTMENU/MENU.TXT        the manual: CP437, CR LF, 79 columns at most
    DOC/VTMENU/VT7100.DAT      the sample menu file, DOS commands, CR LF
    SOURCE/VTMENU/SOURCES.ZIP  the source of the release

doszip.py DOS-BUILD SOURCE-TREE VERSION OUTPUT.zip, with SOURCE_DATE_EPOCH set.
Every name is 8.3 and upper case, as DOS writes them.
"""
import io
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zipdeterministic import write_zip  # noqa: E402

NAME = 'VTMENU'
# 79 columns: a line of 80 would wrap on DOS before its line end.
WIDTH = 79


def dos_text(text, what):
    """LF text to CR LF in code page 437; refuses a line DOS would wrap."""
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    for number, line in enumerate(lines, 1):
        if len(line) > WIDTH:
            sys.exit(f'{what}:{number}: {len(line)} columns, at most {WIDTH}')
        if '\r' in line or '\t' in line:
            sys.exit(f'{what}:{number}: a carriage return or tab')
    return ''.join(line + '\r\n' for line in lines).encode('cp437')


def is_8_3(name):
    return all(re.fullmatch(r'[A-Z0-9_~!#$%&\-]{1,8}(\.[A-Z0-9_~!#$%&\-]{1,3})?', part)
               for part in name.split('/'))


def lsm(version, epoch):
    date = time.strftime('%Y-%m-%d', time.gmtime(epoch))
    fields = [
        ('Title', NAME.lower()),
        ('Version', version),
        ('Entered-date', date),
        ('Description', 'Start-up menu of the Vantor Series 7100, with its notice'),
        ('Summary', 'A title screen and a menu bar of commands read from a file'),
        ('Keywords', 'menu, launcher, start-up, shell'),
        ('Author', 'menu developers <menu@example.org>'),
        ('Maintained-by', 'menu developers <menu@example.org>'),
        ('Platforms', 'DOS 2.0 or later on a 386 or later'),
        ('Copying-policy', 'MIT (Expat)'),
    ]
    text = 'Begin3\n' + ''.join(f'{key + ":":<16}{value}\n' for key, value in fields) + 'End\n'
    return dos_text(text, 'LSM')


def sources_zip(folder, prefix, epoch):
    files = {}
    for top, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if d != '.git']
        for name in names:
            path = os.path.join(top, name)
            with open(path, 'rb') as f:
                files[prefix + os.path.relpath(path, folder).replace(os.sep, '/')] = f.read()
    buffer = io.BytesIO()
    write_zip(buffer, files, epoch)
    return buffer.getvalue()


def main():
    build, source, version, output = sys.argv[1:5]
    epoch = int(os.environ['SOURCE_DATE_EPOCH'])

    def read(path):
        with open(path, 'rb') as f:
            return f.read()

    manual = read(os.path.join(source, 'doc/dos/menu.txt')).decode('utf-8')
    manual = manual.replace('@VERSION@', version)
    sample = read(os.path.join(source, 'examples/dos/vt7100.dat')).decode('ascii')
    files = {
        f'APPINFO/{NAME}.LSM': lsm(version, epoch),
        'BIN/MENU.COM': read(os.path.join(build, 'MENU.COM')),
        'BIN/NOTICE.COM': read(os.path.join(build, 'NOTICE.COM')),
        f'DOC/{NAME}/MENU.TXT': dos_text(manual, 'doc/dos/menu.txt'),
        f'DOC/{NAME}/VT7100.DAT': dos_text(sample, 'examples/dos/vt7100.dat'),
        f'SOURCE/{NAME}/SOURCES.ZIP': sources_zip(source, f'menu-{version}/', epoch),
    }
    for name in files:
        assert is_8_3(name), name
    write_zip(output, files, epoch)


if __name__ == '__main__':
    main()
