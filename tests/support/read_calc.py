#!/usr/bin/env python3
"""Reads back the sheet the export filled: connects to the running office over its pipe and prints,
as JSON, rows 1 to N, columns 1 to 6, of every spreadsheet whose A1 holds "V": a number cell as its
number, any other cell as its text. With --terminate it ends the office afterwards."""
import json
import sys
import time

import uno
from com.sun.star.table.CellContentType import VALUE


def connect(pipe, timeout):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + timeout
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if time.time() > deadline:
                raise
            time.sleep(0.5)


def content(cell):
    return cell.getValue() if cell.getType() == VALUE else cell.getString()


def main():
    pipe, rows = sys.argv[1], int(sys.argv[2])
    ctx = connect(pipe, 30)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    sheets = []
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        doc = components.nextElement()
        if doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            sheet = doc.getSheets().getByIndex(0)
            if sheet.getCellByPosition(0, 0).getString() == "V":
                sheets.append([[content(sheet.getCellByPosition(c, r)) for c in range(6)] for r in range(rows)])
    print(json.dumps({"sheets": sheets}))
    if "--terminate" in sys.argv:
        try:
            desktop.terminate()
        except Exception:
            pass


main()
