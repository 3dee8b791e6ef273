#!/usr/bin/python3
"""Asks an X window to close as a window manager does when its close box is
clicked: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind."""

import sys

from Xlib import X, display, protocol

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
message = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=X.NoEventMask)
# A round trip, not a flush: on a loaded machine a request flushed just
# before the connection closes was now and then never acted on.
screen.sync()
