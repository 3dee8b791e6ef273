#!/usr/bin/python3
"""Holds text on the X clipboard, as a desktop program that copied it does,
until it is ended: a person may paste letters that their keyboard cannot type.
Usage: clipboard.py TEXT"""

import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event as events

screen = display.Display()
window = screen.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = screen.intern_atom("CLIPBOARD")
targets = screen.intern_atom("TARGETS")
utf8 = screen.intern_atom("UTF8_STRING")
text = sys.argv[1].encode()
window.set_selection_owner(clipboard, X.CurrentTime)
screen.flush()
print("ready", flush=True)

while True:
    event = screen.next_event()
    if event.type != X.SelectionRequest:
        continue
    requestor, answered = event.requestor, event.property
    if event.target == targets:
        requestor.change_property(event.property, Xatom.ATOM, 32, [targets, utf8])
    elif event.target == utf8:
        requestor.change_property(event.property, utf8, 8, text)
    else:
        answered = X.NONE
    notify = events.SelectionNotify(time=event.time, requestor=requestor, selection=event.selection,
                                    target=event.target, property=answered)
    requestor.send_event(notify)
    screen.flush()
