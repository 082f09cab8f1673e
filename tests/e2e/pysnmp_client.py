"""A second SNMP manager for the end-to-end tests, built on pysnmp rather than
Net-SNMP, so that the agent's interoperability does not rest on one peer.

Prints each variable binding on a line the way Net-SNMP's tools print it with
-On -Oq -Ot (".oid value", strings quoted), so the two peers' answers can be
compared as text. Talks to 127.0.0.1 only.

Usage: pysnmp_client.py PORT CREDENTIALS OPERATION OID...
  CREDENTIALS: v2c:COMMUNITY | usm:USER | usm:USER:AUTH:PRIV (HMAC-SHA, DES)
  OPERATION:   get | walk | set (set takes OID TEXT pairs, OCTET STRING values)
Exit status: 0 answered without error, 1 an error (printed as "error: ..."),
2 bad usage or pysnmp missing.
"""
import sys

try:
    from pyasn1.type import univ
    from pysnmp import hlapi
    from pysnmp.proto import rfc1902, rfc1905
except ImportError as missing:
    print("error: pysnmp is not installed (%s)" % missing)
    sys.exit(2)

NO_SUCH_OBJECT = "No Such Object available on this agent at this OID"
NO_SUCH_INSTANCE = "No Such Instance currently exists at this OID"
END_OF_MIB_VIEW = "No more variables left in this MIB View (It is past the end of the MIB tree)"


def credentials(text):
    kind, _, rest = text.partition(":")
    if kind == "v2c":
        return hlapi.CommunityData(rest, mpModel=1)
    fields = rest.split(":")
    if kind == "usm" and len(fields) == 1:
        return hlapi.UsmUserData(fields[0])
    if kind == "usm" and len(fields) == 3:
        return hlapi.UsmUserData(fields[0], fields[1], fields[2],
                                 authProtocol=hlapi.usmHMACSHAAuthProtocol,
                                 privProtocol=hlapi.usmDESPrivProtocol)
    return None


def printable(octets):
    return all(32 <= byte < 127 or byte in (9, 10, 13) for byte in octets)


def shown(value):
    if isinstance(value, rfc1905.NoSuchObject):
        return NO_SUCH_OBJECT
    if isinstance(value, rfc1905.NoSuchInstance):
        return NO_SUCH_INSTANCE
    if isinstance(value, rfc1905.EndOfMibView):
        return END_OF_MIB_VIEW
    if isinstance(value, univ.ObjectIdentifier):
        return "." + str(value)
    if isinstance(value, univ.OctetString):
        octets = value.asOctets()
        if printable(octets):
            text = octets.decode("ascii").replace("\\", "\\\\").replace('"', '\\"')
            return '"' + text + '"'
        return " ".join("%02X" % byte for byte in octets)
    return str(int(value))


def request(operation, engine, auth, target, oids):
    context = hlapi.ContextData()
    if operation == "get":
        objects = [hlapi.ObjectType(hlapi.ObjectIdentity(oid)) for oid in oids]
        return [next(hlapi.getCmd(engine, auth, target, context, *objects, lookupMib=False))]
    if operation == "set":
        pairs = zip(oids[0::2], oids[1::2])
        objects = [hlapi.ObjectType(hlapi.ObjectIdentity(oid), rfc1902.OctetString(text))
                   for oid, text in pairs]
        return [next(hlapi.setCmd(engine, auth, target, context, *objects, lookupMib=False))]
    if operation == "walk":
        objects = [hlapi.ObjectType(hlapi.ObjectIdentity(oid)) for oid in oids]
        return list(hlapi.nextCmd(engine, auth, target, context, *objects,
                                  lexicographicMode=False, lookupMib=False))
    return None


def main(argv):
    if len(argv) < 5:
        print("error: usage: pysnmp_client.py PORT CREDENTIALS OPERATION OID...")
        return 2
    auth = credentials(argv[2])
    target = hlapi.UdpTransportTarget(("127.0.0.1", int(argv[1])), timeout=2, retries=0)
    replies = request(argv[3], hlapi.SnmpEngine(), auth, target, argv[4:]) if auth else None
    if replies is None:
        print("error: unknown credentials or operation")
        return 2
    for error_indication, error_status, _, bindings in replies:
        if error_indication:
            print("error: %s" % error_indication)
            return 1
        if error_status:
            print("error: %s" % error_status.prettyPrint())
            return 1
        for oid, value in bindings:
            print(".%s %s" % (oid, shown(value)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
