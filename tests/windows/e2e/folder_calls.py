#!/usr/bin/env python3
"""The system calls a traced run made on the study's data folder, read from
strace's output (-y; with -f, the traced program is the process that made the
first call shown).

A call is known across runs by its text with what changes from run to run
left out (descriptor numbers, addresses, what a call filled in, the names of
temporary files, the path before the data folder, the result) and by how
many calls of the same text came before it. strace's -e inject counts the
calls of one name in each process apart ("when"), and with -P only those on
the paths given: a call on a file whose name is the same in every run is
counted among the calls on that file, which no timing in Wine shifts; one on
a file named anew in each run, or by "." or "..", among all the calls of its
name.

  folder_calls.py calls TRACE
      one line per call on the data folder, fields separated by the unit
      separator (0x1F): name, number among the calls counted, number among
      the calls of the same text, the -P options for strace that count it
      among the calls on its file (shell words; empty when it is counted
      among all), text
  folder_calls.py verify TRACE BASELINE TEXT OCCURRENCE NUMBER TRIED [PATH...]
      after a run that was to fail the call of that text and occurrence
      (the NUMBERth counted in the BASELINE trace), counted among the calls
      on the paths given, and failed the TRIEDth: "hit" when it failed the
      one meant and no other; "others" when it failed a call of another
      process too; "again N" when the one meant is the Nth in this run;
      "lost" when it cannot tell
"""

import re
import shlex
import sys

FOLDER = "ZVData"
# Between the fields of a line: no call's text holds it, and a shell's read
# keeps an empty field between two of them.
SEPARATOR = "\x1f"
# Calls whose strings are the bytes moved, not names of files.
TRANSFERS = {"read", "write", "readv", "writev", "pread64", "pwrite64", "recvmsg", "sendmsg", "recvfrom", "sendto"}
CALL = re.compile(r"^([a-z_0-9]+)\((.*)$", re.S)
PID = re.compile(r"^(\d+) +(.*)$", re.S)
DESCRIPTOR = re.compile(r"(?<![A-Za-z_])\d+<([^>]*)>")
CWD = re.compile(r"AT_FDCWD<[^>]*>")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
TEMPORARY = re.compile(r"\.\d+-\d+\.tmp$|/rf[0-9a-fA-F]+\.tmp$")
DOS_DEVICE = re.compile(r"^(.*/dosdevices/[a-z]:)(/.*)$")


def unescape(text):
    """A string as strace prints it, C escapes and octal bytes, as the name."""
    simple = {"n": b"\n", "t": b"\t", "r": b"\r", "v": b"\v", "f": b"\f", '"': b'"', "\\": b"\\"}
    out = bytearray()
    for part in re.finditer(r"\\([0-7]{1,3}|x[0-9a-fA-F]{2}|.)|([^\\]+)", text, re.S):
        escape, plain = part.groups()
        if plain is not None:
            out += plain.encode("utf-8", "surrogateescape")
        elif escape[0] in "01234567":
            out.append(int(escape, 8))
        elif escape[0] == "x":
            out.append(int(escape[1:], 16))
        else:
            out += simple.get(escape, escape.encode())
    return out.decode("utf-8", "surrogateescape")


def read_calls(path):
    """Every call in the trace, in order: pid (None without -f), name, text,
    and whether strace failed it."""
    pending, calls = {}, []
    with open(path, encoding="utf-8", errors="surrogateescape") as trace:
        for line in trace:
            line = line.rstrip("\n")
            match = PID.match(line)
            pid, text = (match.group(1), match.group(2)) if match else (None, line)
            if text.startswith("<..."):
                call = pending.pop(pid, None)
                if call:
                    call["text"] += text.split("resumed>", 1)[-1]
                    call["injected"] = "(INJECTED)" in text
                continue
            found = CALL.match(text)
            if not found:
                continue  # signals, exits
            call = {"pid": pid, "name": found.group(1), "text": text, "injected": "(INJECTED)" in text}
            if text.endswith("<unfinished ...>"):
                call["text"] = text[: -len("<unfinished ...>")]
                pending[pid] = call
            calls.append(call)
    return calls


def arguments(call):
    text = call["text"][len(call["name"]) + 1:]
    text = text.rsplit(" = ", 1)[0] if " = " in text else text
    return text.rstrip()[:-1] if text.rstrip().endswith(")") else text


def names(call):
    """The files the call names: by the descriptors it is given (-y shows
    what they are) and, unless it moves bytes, by the strings it is given."""
    text = CWD.sub("", arguments(call))
    given = [unescape(name) for name in DESCRIPTOR.findall(text)]
    if call["name"] in TRANSFERS:
        return given[:1]
    return given + [unescape(quoted) for quoted in QUOTED.findall(text)]


def on_the_folder(call):
    text = arguments(call)
    if any(FOLDER in name for name in names(call)):
        return True
    # A name relative to a working folder in the data folder.
    cwd = re.search(r'AT_FDCWD<([^>]*)>, "([^"/][^"]*)"', text)
    return bool(cwd) and FOLDER in unescape(cwd.group(1)) and call["name"] not in TRANSFERS


def drive_link(calls):
    """The path of the Windows drive's link that Wine reaches the data folder
    through."""
    for call in calls:
        for name in names(call):
            drive = DOS_DEVICE.match(name)
            if drive and FOLDER in name:
                return drive.group(1)
    return None


def file_of(call, drive):
    """The file in the data folder the call is on, by every name Wine gives
    it (the path through the Windows drive's link, and the path itself; a
    name relative to the working folder as it is); None where it is named
    anew in each run."""
    for name in names(call):
        relative = not name.startswith("/")
        if FOLDER not in name and not (relative and on_the_folder(call)):
            continue
        # strace adds what a path given resolves to (from its own working
        # folder): "." or ".." would bring in other files.
        if TEMPORARY.search("/" + name) or {".", ".."} & set(name.split("/")):
            return None
        if relative:
            return (name,)
        through = DOS_DEVICE.match(name)
        path = through.group(2) if through else name
        return (drive + path, path) if drive else (path,)
    return None


def known_text(call):
    text = arguments(call)
    text = CWD.sub("AT_FDCWD", text)
    text = re.sub(r'(["<])/[^"<>]*/' + FOLDER, r"\1/" + FOLDER, text)
    text = re.sub(r"\.\d+-\d+\.tmp", ".N-N.tmp", text)
    text = re.sub(r"rf[0-9a-fA-F]+\.tmp", "rfN.tmp", text)
    text = re.sub(r"(?<![A-Za-z_])\d+<", "<", text)
    text = re.sub(r"0x[0-9a-f]+", "0x", text)
    text = re.sub(r"\s*/\*.*?\*/", "", text)
    # A name is kept; what a call fills in shows as its address where the
    # call failed, and so do the bytes a call moves.
    strings = QUOTED.findall(text)
    kept = strings[0] if strings and call["name"] not in TRANSFERS else None
    text = re.sub(QUOTED.pattern + r"(\.\.\.)?",
                  lambda quoted: quoted.group(0) if FOLDER in quoted.group(0) or quoted.group(1) == kept else "0x",
                  text)
    while re.search(r"\{[^{}]*\}|\[[^\[\]]*\]", text):
        text = re.sub(r"\{[^{}]*\}|\[[^\[\]]*\]", "0x", text)
    return call["name"] + "(" + text + ")"


def program_calls(calls):
    """The traced program's own calls, each with its text and the number of
    calls of the same text up to it."""
    first = next((call["pid"] for call in calls), None)
    seen, mine = {}, []
    for call in calls:
        if call["pid"] != first:
            continue
        known = known_text(call)
        seen[known] = seen.get(known, 0) + 1
        mine.append(dict(call, known=known, occurrence=seen[known]))
    return first, mine


def numbers(mine, paths=()):
    """Each call's number among the calls of its name counted: those on one
    of the paths, when any are given."""
    counted, result = {}, []
    for call in mine:
        if not paths or set(names(call)) & set(paths):
            counted[call["name"]] = counted.get(call["name"], 0) + 1
        result.append(counted.get(call["name"], 0))
    return result


def list_calls(trace):
    calls = read_calls(trace)
    drive = drive_link(calls)
    mine = program_calls(calls)[1]
    everything = numbers(mine)
    for position, call in enumerate(mine):
        if not on_the_folder(call):
            continue
        paths = file_of(call, drive) or ()
        number = numbers(mine, paths)[position] if paths else everything[position]
        options = " ".join("-P " + shlex.quote(path) for path in paths)
        print(call["name"], number, call["occurrence"], options, call["known"], sep=SEPARATOR)


def verify(trace, baseline, text, occurrence, number, tried, paths):
    calls = read_calls(trace)
    first, mine = program_calls(calls)
    if any(call["injected"] and call["pid"] != first for call in calls):
        return "others"
    counted = numbers(mine, paths)
    meant = next((position for position, call in enumerate(mine)
                  if call["known"] == text and call["occurrence"] == occurrence), None)
    failed = next((position for position, call in enumerate(mine) if call["injected"]), None)
    if meant is not None and meant == failed:
        return "hit"
    # Up to the call it failed the run went as any other; a call of Wine's
    # own away from the data folder (the server saving the registry) may
    # come between, once.
    if meant is not None and (failed is None or meant < failed or not on_the_folder(mine[failed])):
        return "again %d" % counted[meant]
    if failed is not None:
        # The run changed course there: the one meant lies as far from the
        # call it failed as in the baseline.
        before = program_calls(read_calls(baseline))[1]
        then = numbers(before, paths)
        for position, call in enumerate(before):
            if call["known"] == mine[failed]["known"] and call["occurrence"] == mine[failed]["occurrence"]:
                return "again %d" % max(1, number + tried - then[position])
    return "lost"


def main(argv):
    if argv[1:2] == ["calls"] and len(argv) == 3:
        list_calls(argv[2])
    elif argv[1:2] == ["verify"] and len(argv) >= 8:
        trace, baseline, text, occurrence, number, tried = argv[2:8]
        print(verify(trace, baseline, text, int(occurrence), int(number), int(tried), argv[8:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
