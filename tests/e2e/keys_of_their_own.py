"""Gives each letter named on the command line a key of its own on the X
display, unless one has it already.

xdotool types a letter the keyboard map lacks by mapping it to a spare key
just before it presses that key, and a window that has not yet taken in the
new map reads the key as something else or as nothing. Letters already on a
key are typed with that key."""

import sys

from Xlib import display


def keysym(letter):
    code = ord(letter)
    return code if code < 0x100 else 0x1000000 + code  # Latin-1 keysyms are the code points


def main():
    screen = display.Display()
    first = screen.display.info.min_keycode
    count = screen.display.info.max_keycode - first + 1
    mapping = screen.get_keyboard_mapping(first, count)
    mapped = {sym for row in mapping for sym in row}
    spare = [first + i for i, row in enumerate(mapping) if not any(row)]
    for letter in sys.argv[1:]:
        sym = keysym(letter)
        if sym in mapped:
            continue
        if not spare:
            sys.exit("no spare key for " + letter)
        screen.change_keyboard_mapping(spare.pop(), [(sym, sym)])
    screen.sync()


if __name__ == "__main__":
    main()
