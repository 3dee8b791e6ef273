#!/usr/bin/python3
"""A web-page handler that the session bus starts on demand, as some desktops'
browsers are: it takes the org.freedesktop.Application Open call and writes the
first URI it was given to the file named on its command line. Given "mute" as
well, it never answers the call, as a program that hangs would not."""

import os
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" direction="in"/></method>
    <method name="Open">
      <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" direction="in"/><arg type="av" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>
"""

recorded, name = sys.argv[1], sys.argv[2]
mute = sys.argv[3:] == ["mute"]
loop = GLib.MainLoop()
unanswered = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Open":
        with open(recorded + ".part", "w") as out:
            out.write(parameters.unpack()[0][0])
        os.rename(recorded + ".part", recorded)
        if mute:
            unanswered.append(invocation)
            return
    invocation.return_value(None)
    GLib.idle_add(loop.quit)


def on_bus(connection, _name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/" + name.replace(".", "/"), node.interfaces[0], on_call)


Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, None, None)
GLib.timeout_add_seconds(20, loop.quit)
loop.run()
