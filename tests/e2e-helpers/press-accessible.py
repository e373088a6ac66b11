#!/usr/bin/python3
# Presses a button of a running program through the accessibility bus and prints the texts of
# the program's text fields afterwards, one per line, so an end-to-end test can drive a dialog
# that has no keyboard path it can rely on.
#
#   press-accessible.py PID BUTTON-NAME [WAIT-SECONDS]
import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    wait = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    app = None
    for _ in range(50):
        app = application(pid)
        if app is not None:
            break
        time.sleep(0.2)
    if app is None:
        print("no application", file=sys.stderr)
        return 2
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and (node.name == name or node.description == name):
            node.queryAction().doAction(0)
            break
    else:
        print("no button " + name, file=sys.stderr)
        return 3
    time.sleep(wait)
    for node in walk(application(pid)):
        if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            try:
                text = node.queryText()
                print(text.getText(0, -1))
            except NotImplementedError:
                pass
    return 0


sys.exit(main())
