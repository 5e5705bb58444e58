# A zip whose bytes depend on its files alone: entries sorted, one fixed time for all,
# no extra fields, MS-DOS attributes (no owners, no Unix modes).
import time
import zipfile


def dos_time(epoch):
    # DOS times have two-second steps and no zone; the time is taken as UTC.
    t = time.gmtime(max(int(epoch), 315532800))   # a zip cannot hold times before 1980
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


def write_zip(path, files, epoch):
    """files: {archive name: bytes}; folders get entries of their own."""
    stamp = dos_time(epoch)
    folders = set()
    for name in files:
        parts = name.split('/')[:-1]
        for i in range(1, len(parts) + 1):
            folders.add('/'.join(parts[:i]) + '/')
    with zipfile.ZipFile(path, 'w') as archive:
        for name in sorted(set(files) | folders):
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 0
            if name.endswith('/'):
                info.external_attr = 0x10            # directory
                info.compress_type = zipfile.ZIP_STORED
                archive.writestr(info, b'')
            else:
                info.external_attr = 0x20            # archive bit, as DOS sets it
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, files[name], compresslevel=9)
