# Workbooks for the sheet reader test, written into the folder given: by xlwt (.xls) and openpyxl
# (.xlsx), each described by xlrd into expected.json; and .xlsx files written by hand for what
# those writers never produce, damaged ones among them.
import datetime, json, sys, zipfile
from xml.sax.saxutils import quoteattr
import openpyxl, xlrd, xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904

out = sys.argv[1]
D = datetime

# One sheet's content, from B2: a headline, a row of each kind, an empty row.
ROWS = {
    1: ['Name', 'Count', 'When', 'At', 'Flag'],
    2: ['Grüße ✓', 42, D.date(2024, 2, 29), D.time(13, 45, 30), True],
    4: ['a;b', 3.25, D.datetime(1999, 12, 31, 23, 59, 59), D.time(0, 0, 1), False],
    5: ['', -1e20, D.date(2000, 1, 1), None, None],
    6: ['x' * 8000, 1234567890123, D.date(1904, 1, 2), None, None],
}

def write_xls(name, date1904):
    wb = xlwt.Workbook(encoding='utf-8')
    wb.dates_1904 = date1904
    ws = wb.add_sheet('Data')
    styles = {D.date: xlwt.easyxf(num_format_str='YYYY-MM-DD'), D.time: xlwt.easyxf(num_format_str='HH:MM:SS'),
              D.datetime: xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM:SS')}
    for r, values in ROWS.items():
        for c, v in enumerate(values, start=1):
            if v is None:
                continue
            if type(v) in styles:
                ws.write(r, c, v, styles[type(v)])
            else:
                ws.write(r, c, v)
    wb.add_sheet('Zweite Übersicht').write(0, 0, 'x')
    wb.save(f'{out}/{name}')

def write_xlsx(name, date1904):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = 'Data'
    for r, values in ROWS.items():
        for c, v in enumerate(values, start=1):
            if v is not None:
                cell = ws.cell(row=r + 1, column=c + 1, value=v)
                if isinstance(v, D.date) and not isinstance(v, D.datetime):
                    cell.number_format = 'yyyy-mm-dd'
    wb.create_sheet('Zweite Übersicht')['A1'] = 'x'
    # Enough rows that the sheet's XML arrives in many blocks.
    big = wb.create_sheet('Big')
    for r in range(1, 20001):
        big.append([r, f'row {r}', r * 0.5])
    wb.save(f'{out}/{name}')

for d1904 in (False, True):
    suffix = '1904' if d1904 else '1900'
    write_xls(f'book{suffix}.xls', d1904)
    write_xlsx(f'book{suffix}.xlsx', d1904)

# What an independent reader finds in each: per cell its kind and value.
def describe(path):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            if cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append([r, c, 'text', cell.value])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                cells.append([r, c, 'number', cell.value])
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                cells.append([r, c, 'bool', bool(cell.value)])
            elif cell.ctype == xlrd.XL_CELL_DATE:
                t = xlrd.xldate_as_tuple(cell.value, book.datemode)
                if t[0] == 0:
                    value = '%02d:%02d:%02d' % t[3:]
                else:
                    value = '%04d-%02d-%02d %02d:%02d:%02d' % t
                cells.append([r, c, 'date', value])
            else:
                cells.append([r, c, 'other', str(cell.value)])
    return {'sheets': book.sheet_names(), 'date1904': book.datemode == 1, 'cells': cells}

names = ['book1900.xls', 'book1904.xls', 'book1900.xlsx', 'book1904.xlsx']
json.dump({n: describe(f'{out}/{n}') for n in names}, open(f'{out}/expected.json', 'w'), ensure_ascii=False)

# Workbooks written by hand: what the writers above never produce.
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
BIG = 'ab\u20ac' * 70000

def sheet(rows):
    return f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{MAIN}"><sheetData>{rows}</sheetData></worksheet>'

CELLS = sheet(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
    '<c r="D1" t="s"><v>3</v></c><c r="E1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r>'
    '<rPh><t>x</t></rPh></is></c></row>'
    '<row><c t="str"><f>A1</f><v>formula text</v></c><c t="e"><v>#DIV/0!</v></c><c t="b"><v>1</v></c>'
    '<c t="b"><v>0</v></c><c><v>1.5E3</v></c><c s="1"/><c><f>1+1</f><v></v></c></row>'
    '<row r="3"><c r="A3" s="1"><v>1.0625</v></c><c r="B3" s="2"><v>0.52083333333333337</v></c>'
    '<c r="C3" s="3"><v>45351</v></c><c r="D3" s="4"><v>0.125</v></c><c r="E3" s="5"><v>0.75</v></c>'
    '<c r="F3" s="6"><v>1</v></c><c r="G3" s="6"><v>59</v></c><c r="H3" s="6"><v>60</v></c>'
    '<c r="I3" s="6"><v>61</v></c><c r="J3" s="7"><v>45382.104166666664</v></c>'
    '<c r="K3" s="8"><v>36525.5</v></c><c r="L3" t="d"><v>2024-02-29T13:45:30.250</v></c>'
    '<c r="M3" t="d" s="6"><v>2024-02-29</v></c><c r="N3" s="9"><v>0.25</v></c></row>'
    '<row r="5"><c r="C5"><v>3</v></c><c r="A5"><v>1</v></c></row>'
    '<row r="4"><c r="B4" t="inlineStr"><is><t>four</t></is></c></row>'
    '<row r="6"><c r="A6" t="s"><v>4</v></c></row>')

STRINGS = (f'<sst xmlns="{MAIN}"><si><t>plain</t></si>'
           '<si><r><rPr><b/></rPr><t>bold </t></r><r><t xml:space="preserve">and  more </t></r>'
           '<rPh sb="0" eb="1"><t>\u3075\u308a</t></rPh></si>'
           '<si><t>line_x000D_\nbreak _x005F_x0041_</t></si><si><t/></si>'
           f'<si><t>{BIG}</t></si></sst>')

FORMATS = ['[h]:mm:ss', 'mm:ss', 'd.m.yyyy;@', '0.00%', 'h:mm AM/PM', 'yyyy\\-mm\\-dd\\ hh:mm', '"Day "0']
STYLES = (f'<styleSheet xmlns="{MAIN}"><numFmts>'
          + ''.join(f'<numFmt numFmtId="{164 + i}" formatCode={quoteattr(f)}/>' for i, f in enumerate(FORMATS))
          + '</numFmts><cellStyleXfs><xf numFmtId="14"/></cellStyleXfs><cellXfs><xf numFmtId="0"/>'
          + ''.join(f'<xf numFmtId="{n}"/>' for n in (164, 165, 166, 167, 168, 14, 22, 169, 170))
          + '</cellXfs></styleSheet>')

def workbook(name, sheets=None, stored=False, date1904=False):
    parts = {
        '_rels/.rels': f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" '
                       'Target="/xl/workbook.xml"/></Relationships>',
        'xl/workbook.xml': f'<x:workbook xmlns:x="{MAIN}" xmlns:r="{REL}"><x:workbookPr date1904="{int(date1904)}"/>'
                           '<x:sheets><x:sheet name="Cells" sheetId="1" r:id="rId1"/>'
                           '<x:sheet name="Chart" sheetId="2" r:id="rId2"/>'
                           '<x:sheet name="Corner" sheetId="3" r:id="rId3"/></x:sheets></x:workbook>',
        'xl/_rels/workbook.xml.rels':
            f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}/chartsheet" Target="chartsheets/sheet1.xml"/>'
            f'<Relationship Id="rId3" Type="{REL}/worksheet" Target="../xl/worksheets/sheet%203.xml"/>'
            f'<Relationship Id="rId4" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
            f'<Relationship Id="rId5" Type="{REL}/styles" Target="styles.xml"/></Relationships>',
        'xl/sharedStrings.xml': STRINGS,
        'xl/styles.xml': STYLES,
        'xl/worksheets/sheet1.xml': CELLS,
        'xl/worksheets/sheet 3.xml': sheet('<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>'),
    }
    parts.update(sheets or {})
    with zipfile.ZipFile(f'{out}/{name}', 'w', zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED) as z:
        for path, text in parts.items():
            if text is not None:
                z.writestr(path, text.encode('utf-8'))

workbook('crafted.xlsx')
workbook('crafted1904.xlsx', date1904=True)
# Damaged ones: each fails on opening or on reading its first sheet.
S1 = 'xl/worksheets/sheet1.xml'
workbook('bad-string.xlsx', {S1: sheet('<row r="1"><c r="A1" t="s"><v>99</v></c></row>')})
workbook('bad-reference.xlsx', {S1: sheet('<row r="1"><c r="A0"><v>1</v></c></row>')})
workbook('bad-number.xlsx', {S1: sheet('<row r="1"><c r="A1"><v>12abc</v></c></row>')})
workbook('bad-type.xlsx', {S1: sheet('<row r="1"><c r="A1" t="q"><v>1</v></c></row>')})
workbook('bad-date.xlsx', {S1: sheet('<row r="1"><c r="A1" t="d"><v>yesterday</v></c></row>')})
workbook('not-xml.xlsx', {S1: 'this is no XML'})
workbook('cut-xml.xlsx', {S1: CELLS[:len(CELLS) // 2]})
workbook('entities.xlsx', {S1: '<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>'
                           f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is>'
                           '</c></row></sheetData></worksheet>'})
workbook('missing-sheet.xlsx', {S1: None})
workbook('checksum.xlsx', stored=True)
data = bytearray(open(f'{out}/checksum.xlsx', 'rb').read())
at = data.index(b'formula text')
data[at] = ord('F')
open(f'{out}/checksum.xlsx', 'wb').write(bytes(data))
whole = open(f'{out}/crafted.xlsx', 'rb').read()
open(f'{out}/cut.xlsx', 'wb').write(whole[:len(whole) // 2])
with zipfile.ZipFile(f'{out}/document.xlsx', 'w') as z:
    z.writestr('word/document.xml', '<document/>')
xls = open(f'{out}/book1900.xls', 'rb').read()
open(f'{out}/cut.xls', 'wb').write(xls[:3000])
# A shared string whose flags announce far-east data that the record does not hold, in front
# of a text spread over CONTINUE records: freexl reads past its buffer and crashes.
far_east = xlwt.Workbook(encoding='utf-8')
far_east_sheet = far_east.add_sheet('Data')
for c, text in enumerate(['Name', 'Count', 'When', 'At', 'Flag', 'Grüße ✓', 'a;b', 'x' * 32767]):
    far_east_sheet.write(0, c, text)
far_east.save(f'{out}/far-east.xls')
far_east = bytearray(open(f'{out}/far-east.xls', 'rb').read())
at = far_east.index(b'\x03\x00\x00a;b')
far_east[at + 2] = 0xB6
open(f'{out}/far-east.xls', 'wb').write(bytes(far_east))
open(f'{out}/garbage.xls', 'wb').write(xls[:8] + b'garbage' * 100)
# freexl hands back no workbook for a text of this length, spread over CONTINUE records.
long_text = xlwt.Workbook(encoding='utf-8')
long_text.add_sheet('Data').write(0, 0, 'x' * 20000)
long_text.save(f'{out}/long-text.xls')
open(f'{out}/text.xls', 'w').write('Name;Count\nx;1\n')
