# The workbook the Excel import test loads, written into the folder given as import.xls (xlwt)
# and import.xlsx (openpyxl): the same cells from B2 on, column A and row 1 empty.
import datetime, sys
import openpyxl, xlwt

out = sys.argv[1]
D = datetime

ROWS = [
    ['id', 'name', 'n', 'amount', 'day', 'at', 'stamp', 'flag', 'note'],
    [1, 'Café "quoted"', 42, -12.5, D.date(2024, 2, 29), D.time(13, 45, 30),
     D.datetime(1999, 12, 31, 23, 59, 59), True, 'x'],
    [2, "it's a\\b, c", -7, 0.25, '2001-02-03', D.time(12, 0, 0, 250000), D.date(2024, 1, 1), False, None],
    None,
    [3, None, 1234567, 100, D.date(1999, 1, 2), D.time(23, 59, 59), D.datetime(2000, 1, 1, 6, 30, 0, 250000), None, 'ü'],
    [4, 'inject', '1); DROP TABLE t; --', 1, D.date(2020, 5, 6), D.time(1, 2, 3), D.datetime(2020, 5, 6, 7, 8, 9),
     True, 'y'],
]

# xlwt drops the fractions of a second: dates and times go in as serials with a format (the
# .xls reader reads whole seconds all the same).
EPOCH = D.datetime(1899, 12, 30)
def serial(v):
    if isinstance(v, D.time):
        return (v.hour * 3600 + v.minute * 60 + v.second + v.microsecond / 1e6) / 86400
    if not isinstance(v, D.datetime):
        v = D.datetime.combine(v, D.time())
    return (v - EPOCH).total_seconds() / 86400

def cells():
    for r, values in enumerate(ROWS, start=1):
        for c, v in enumerate(values or [], start=1):
            if v is not None:
                yield r, c, v

xls_styles = {D.date: xlwt.easyxf(num_format_str='YYYY-MM-DD'),
              D.time: xlwt.easyxf(num_format_str='HH:MM:SS'),
              D.datetime: xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM:SS')}
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Data')
for r, c, v in cells():
    if type(v) in xls_styles:
        ws.write(r, c, serial(v), xls_styles[type(v)])
    else:
        ws.write(r, c, v)
wb.save(f'{out}/import.xls')

wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for r, c, v in cells():
    cell = ws.cell(row=r + 1, column=c + 1, value=v)
    if type(v) is D.date:
        cell.number_format = 'yyyy-mm-dd'
wb.save(f'{out}/import.xlsx')
