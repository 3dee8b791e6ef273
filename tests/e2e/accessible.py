#!/usr/bin/env python3
"""Reads and works the launcher's windows through the accessibility bus, where
no X tool reaches them (a Wayland session).

  accessible.py wait TITLE            until a window with that title shows
                                      and has the keyboard focus
  accessible.py press TITLE LABEL     clicks the button with that label in it
  accessible.py focus TITLE ROLE      gives the focus to the window's first
                                      control of that role ("text")
  accessible.py text TITLE ROLE       prints the text of that control
  accessible.py titles                prints the titles of all windows

Each fails with a message when the window or control is not there in time.
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT = 30  # seconds, for a window or control to show


def windows():
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(a)
        if app is None:
            continue
        for w in range(app.get_child_count()):
            window = app.get_child_at_index(w)
            if window is not None and window.get_state_set().contains(Atspi.StateType.SHOWING):
                yield window


def descendants(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield child
            yield from descendants(child)


def eventually(find, what):
    deadline = time.monotonic() + WAIT
    while True:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None  # a window that went while it was read
        if found is not None:
            return found
        if time.monotonic() > deadline:
            sys.exit("accessible.py: no %s; windows: [%s]" % (what, "|".join(titles())))
        time.sleep(0.1)


def titles():
    try:
        return [window.get_name() for window in windows()]
    except gi.repository.GLib.Error:
        return []


def window(title):
    return eventually(lambda: next((w for w in windows() if w.get_name() == title), None), "window [%s]" % title)


def control(title, test, what):
    def find():
        return next((c for c in descendants(window(title)) if test(c)), None)

    return eventually(find, "%s in [%s]" % (what, title))


def showing_with_role(role):
    def test(node):
        states = node.get_state_set()
        return node.get_role_name() == role and states.contains(Atspi.StateType.SHOWING)

    return test


def main(command, *arguments):
    if command == "wait":
        (title,) = arguments
        eventually(lambda: True if window(title).get_state_set().contains(Atspi.StateType.ACTIVE) else None,
                   "keyboard focus on [%s]" % title)
    elif command == "press":
        title, label = arguments
        button = control(
            title,
            lambda node: node.get_role_name() == "push button" and node.get_name() == label
            and node.get_state_set().contains(Atspi.StateType.SHOWING),
            "button [%s]" % label,
        )
        button.do_action(0)
    elif command == "focus":
        title, role = arguments
        field = control(title, showing_with_role(role), role)
        if not field.grab_focus():
            sys.exit("accessible.py: the %s in [%s] took no focus" % (role, title))
        eventually(lambda: True if field.get_state_set().contains(Atspi.StateType.FOCUSED) else None,
                   "focus on the %s in [%s]" % (role, title))
    elif command == "text":
        title, role = arguments
        field = control(title, showing_with_role(role), role)
        print(field.get_text(0, -1), end="")
    elif command == "titles":
        print("\n".join(titles()))
    else:
        sys.exit("accessible.py: unknown command " + command)


if __name__ == "__main__":
    main(*sys.argv[1:])
