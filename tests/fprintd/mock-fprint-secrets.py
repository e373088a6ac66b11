#!/usr/bin/python3
"""Stand-ins for fprintd (net.reactivated.Fprint) and a Secret Service keyring
(org.freedesktop.secrets) on the bus that DBUS_SESSION_BUS_ADDRESS names.

--fprint   match | no-match | no-device | no-fingers | absent
--secrets  ok | locked | absent
--store    JSON file that keeps the keyring's items between runs
--log      file that receives one line per fingerprint device call
Prints "ready" once the names are owned; ends when stdin closes."""

import argparse
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

FPRINT = "net.reactivated.Fprint"
SECRETS = "org.freedesktop.secrets"
COLLECTION = "/org/freedesktop/secrets/collection/login"


class FprintError(dbus.DBusException):
    def __init__(self, name, text):
        super().__init__(text)
        self._dbus_error_name = "net.reactivated.Fprint.Error." + name


class Manager(dbus.service.Object):
    def __init__(self, bus, mode):
        super().__init__(bus, "/net/reactivated/Fprint/Manager")
        self.mode = mode

    @dbus.service.method("net.reactivated.Fprint.Manager", out_signature="o")
    def GetDefaultDevice(self):
        if self.mode == "no-device":
            raise FprintError("NoSuchDevice", "No devices available")
        return dbus.ObjectPath("/net/reactivated/Fprint/Device/0")


class Device(dbus.service.Object):
    def __init__(self, bus, mode, log):
        super().__init__(bus, "/net/reactivated/Fprint/Device/0")
        self.mode = mode
        self.log = log

    def note(self, text):
        if self.log:
            with open(self.log, "a") as f:
                f.write(text + "\n")

    @dbus.service.method("net.reactivated.Fprint.Device", in_signature="s")
    def Claim(self, user):
        self.note("Claim " + user)

    @dbus.service.method("net.reactivated.Fprint.Device")
    def Release(self):
        self.note("Release")

    @dbus.service.method("net.reactivated.Fprint.Device", in_signature="s", out_signature="as")
    def ListEnrolledFingers(self, user):
        if self.mode == "no-fingers":
            raise FprintError("NoEnrolledPrints", "No fingerprints enrolled")
        return ["right-index-finger"]

    @dbus.service.method("net.reactivated.Fprint.Device", in_signature="s")
    def VerifyStart(self, finger):
        self.note("VerifyStart " + finger)
        result = "verify-match" if self.mode == "match" else "verify-no-match"

        def report():
            self.VerifyStatus("verify-retry-scan", False)
            self.VerifyStatus(result, True)
            return False

        GLib.timeout_add(30, report)

    @dbus.service.method("net.reactivated.Fprint.Device")
    def VerifyStop(self):
        self.note("VerifyStop")

    @dbus.service.signal("net.reactivated.Fprint.Device", signature="sb")
    def VerifyStatus(self, result, done):
        pass


class SecretError(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.IsLocked"


class Item(dbus.service.Object):
    def __init__(self, bus, path, keyring, index):
        super().__init__(bus, path)
        self.keyring = keyring
        self.index = index

    @dbus.service.method("org.freedesktop.Secret.Item", in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        if self.keyring.locked:
            raise SecretError("locked")
        value = self.keyring.items[self.index]["secret"].encode()
        return (session, dbus.ByteArray(b""), dbus.ByteArray(value), "text/plain")


class Keyring(dbus.service.Object):
    """The service object, the login collection and its items."""

    def __init__(self, bus, locked, store):
        super().__init__(bus, "/org/freedesktop/secrets")
        self.bus = bus
        self.locked = locked
        self.store = store
        self.items = json.load(open(store)) if os.path.exists(store) else []
        self.objects = []
        self.collection = Collection(bus, self)
        self.session = Session(bus)
        self.publish()

    def publish(self):
        while len(self.objects) < len(self.items):
            index = len(self.objects)
            self.objects.append(Item(self.bus, "%s/%d" % (COLLECTION, index), self, index))

    def save(self):
        with open(self.store, "w") as f:
            json.dump(self.items, f)

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, data):
        if algorithm != "plain":
            raise dbus.DBusException("org.freedesktop.DBus.Error.NotSupported")
        return (dbus.String("", variant_level=1), dbus.ObjectPath("/org/freedesktop/secrets/session/1"))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = [dbus.ObjectPath("%s/%d" % (COLLECTION, i)) for i, item in enumerate(self.items)
                 if all(item["attributes"].get(k) == v for k, v in attributes.items())]
        return (dbus.Array([], signature="o"), dbus.Array(found, signature="o")) if self.locked else \
            (dbus.Array(found, signature="o"), dbus.Array([], signature="o"))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        if self.locked:
            return (dbus.Array([], signature="o"), dbus.ObjectPath("/org/freedesktop/secrets/prompt/1"))
        return (dbus.Array(objects, signature="o"), dbus.ObjectPath("/"))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(COLLECTION if name == "default" else "/")


class Session(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/secrets/session/1")

    @dbus.service.method("org.freedesktop.Secret.Session")
    def Close(self):
        pass


class Collection(dbus.service.Object):
    def __init__(self, bus, keyring):
        super().__init__(bus, COLLECTION)
        self.keyring = keyring

    @dbus.service.method("org.freedesktop.Secret.Collection", in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        keyring = self.keyring
        if keyring.locked:
            raise SecretError("locked")
        attributes = {str(k): str(v) for k, v in properties["org.freedesktop.Secret.Item.Attributes"].items()}
        entry = {"label": str(properties["org.freedesktop.Secret.Item.Label"]), "attributes": attributes,
                 "secret": bytes(secret[2]).decode()}
        index = next((i for i, item in enumerate(keyring.items) if item["attributes"] == attributes), None)
        if index is not None and replace:
            keyring.items[index] = entry
        else:
            keyring.items.append(entry)
            index = len(keyring.items) - 1
        keyring.save()
        keyring.publish()
        return (dbus.ObjectPath("%s/%d" % (COLLECTION, index)), dbus.ObjectPath("/"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fprint", default="match")
    parser.add_argument("--secrets", default="ok")
    parser.add_argument("--store", required=True)
    parser.add_argument("--log", default="")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    if args.fprint != "absent":
        keep.append(dbus.service.BusName(FPRINT, bus, do_not_queue=True))
        keep += [Manager(bus, args.fprint), Device(bus, args.fprint, args.log)]
    if args.secrets != "absent":
        keep.append(dbus.service.BusName(SECRETS, bus, do_not_queue=True))
        keep.append(Keyring(bus, args.secrets == "locked", args.store))

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *a: loop.quit() or False)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
