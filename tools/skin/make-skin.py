#!/usr/bin/env python3
"""Builds the default skin from a freedesktop icon theme: an INI file naming one 16x16 icon per
image number the program uses, the icons copied into a folder beside it, with the theme's
copyright file.

    make-skin.py --theme /usr/share/icons/Tango --copyright FILE --out DIR/Skins [--name Smoothie]

An image number whose theme icon is missing is left out of the INI and stays the blank image.
"""

import argparse
import os
import shutil
import sys

# Image number -> icon of the theme's 16x16 folder. The numbers are those the program's windows
# and dialogs take from the shared image list; numbers not listed stay blank.
ICONS = {
    11: 'actions/document-properties.png',    # properties
    12: 'actions/edit-find.png',              # search
    22: 'actions/view-refresh.png',           # refresh
    23: 'places/network-server.png',          # server
    24: 'devices/drive-harddisk.png',         # database
    25: 'mimetypes/x-office-spreadsheet.png', # table, partition
    26: 'actions/system-lock-screen.png',     # key (index)
    27: 'mimetypes/text-x-generic.png',       # column of a table
    28: 'emblems/emblem-symbolic-link.png',   # foreign key
    29: 'actions/edit-find-replace.png',      # replace
    31: 'apps/utilities-system-monitor.png',  # process list
    32: 'status/dialog-information.png',      # status list
    33: 'apps/system-users.png',              # user list
    34: 'categories/preferences-system.png',  # variable list
    36: 'places/network-workgroup.png',       # host list
    39: 'devices/network-wired.png',          # session without an icon of its own
    41: 'actions/contact-new.png',            # user
    42: 'emblems/emblem-system.png',          # variable
    43: 'apps/utilities-terminal.png',        # process
    44: 'mimetypes/x-office-presentation.png',  # status value
    47: 'actions/go-first.png',               # key columns: add all
    48: 'actions/go-previous.png',            # add one
    49: 'actions/go-up.png',                  # up
    50: 'actions/go-down.png',                # down
    51: 'actions/go-next.png',                # remove one
    52: 'actions/go-last.png',                # remove all
    68: 'actions/process-stop.png',           # cancel
    71: 'devices/computer.png',               # host
    73: 'emblems/emblem-favorite.png',        # bookmark
    74: 'mimetypes/x-office-spreadsheet-template.png',  # view
    75: 'mimetypes/text-x-generic-template.png',        # column of a view
    76: 'mimetypes/text-x-script.png',        # procedure
    77: 'mimetypes/application-x-executable.png',  # function
    78: 'status/weather-storm.png',           # trigger
    79: 'categories/applications-system.png', # system view
    80: 'mimetypes/text-x-generic-template.png',        # column of a system view
    81: 'mimetypes/x-office-calendar.png',    # SQL history: day
    82: 'actions/system-search.png',          # query
    83: 'actions/media-playback-start.png',   # statement
    84: 'actions/edit-redo.png',              # repeat
    85: 'actions/appointment-new.png',        # event
    # Images of the program's actions on tool bars and menus.
    100: 'actions/system-log-out.png',        # close
    101: 'actions/edit-cut.png',              # cut
    102: 'actions/edit-copy.png',             # copy
    103: 'actions/edit-paste.png',            # paste
    104: 'actions/edit-delete.png',           # delete
    105: 'actions/edit-undo.png',             # undo
    106: 'actions/edit-redo.png',             # redo
    107: 'actions/edit-select-all.png',       # select all
    108: 'actions/document-open.png',         # open a file
    109: 'actions/document-save.png',         # save
    110: 'actions/document-save-as.png',      # save as
    111: 'actions/document-print.png',        # print
    112: 'actions/go-jump.png',               # run the selection
    113: 'actions/list-add.png',              # insert a record
    114: 'actions/list-remove.png',           # delete a record
    115: 'actions/edit-clear.png',            # empty
    116: 'apps/preferences-system-windows.png',  # cascade
    117: 'actions/format-justify-fill.png',   # tile horizontally
    118: 'actions/format-justify-left.png',   # tile vertically
    119: 'apps/accessories-text-editor.png',  # paste a macro
    120: 'apps/help-browser.png',             # help
    121: 'apps/internet-web-browser.png',     # web pages
    122: 'apps/system-software-update.png',   # update
    123: 'actions/document-new.png',          # new
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--theme', required=True, help='the icon theme folder (with 16x16/)')
    parser.add_argument('--copyright', required=True, help="the theme's copyright and licence file")
    parser.add_argument('--out', required=True, help='the Skins folder to write into')
    parser.add_argument('--name', default='Smoothie', help='file and folder name of the skin')
    parser.add_argument('--title', default='Tango', help='the name the skin lists show')
    args = parser.parse_args()

    source = os.path.join(args.theme, '16x16')
    if not os.path.isdir(source):
        sys.exit(f'make-skin.py: no icon theme in {args.theme} (tools/install-deps.sh installs it)')
    if not os.path.isfile(args.copyright):
        sys.exit(f'make-skin.py: the theme\'s copyright file {args.copyright} is missing')

    folder = os.path.join(args.out, args.name)
    if os.path.isdir(folder):
        shutil.rmtree(folder)  # a renamed icon must not linger
    os.makedirs(folder)
    shutil.copyfile(args.copyright, os.path.join(folder, 'COPYRIGHT'))

    lines = []
    for number, icon in sorted(ICONS.items()):
        path = os.path.join(source, icon)
        if not os.path.isfile(path):
            print(f'make-skin.py: warning: {path} is missing; image {number} stays blank', file=sys.stderr)
            continue
        name = f'{number:03d}-{os.path.basename(icon)}'
        shutil.copyfile(path, os.path.join(folder, name))  # follows the theme's symbolic links
        lines.append(f'{number}={name}')

    text = ('[Global]\n'
            'Type=SKIN\n'
            f'Name={args.title}\n'
            'Author=Tango Desktop Project\n'
            f'Path={args.name}\n'
            '\n'
            '[Icons]\n' + '\n'.join(lines) + '\n')
    ini = os.path.join(args.out, args.name + '.ini')
    temporary = ini + '.tmp'
    with open(temporary, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(temporary, ini)


if __name__ == '__main__':
    main()
