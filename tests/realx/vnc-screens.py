"""Lays out an Xvnc server's screen as real RandR outputs, one per monitor, as a VNC viewer
does with the RFB desktop-size request (ExtendedDesktopSize). Window managers built on GTK
(metacity, xfwm4, mutter) see only outputs, not the monitors xrandr --setmonitor adds.

    vnc-screens.py <Xvnc's Unix socket> WIDTHxHEIGHT+X+Y...

Exits 0 once the server has taken the layout.
"""

import socket
import struct
import sys


def receive(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            sys.exit("Xvnc closed the connection")
        data += chunk
    return data


def screens(arguments):
    for argument in arguments:
        size, x, y = argument.split("+")
        width, height = size.split("x")
        yield int(width), int(height), int(x), int(y)


def main():
    layout = list(screens(sys.argv[2:]))
    connection = socket.socket(socket.AF_UNIX)
    connection.settimeout(20)
    connection.connect(sys.argv[1])
    receive(connection, 12)  # the server's protocol version
    connection.sendall(b"RFB 003.008\n")
    offered = receive(connection, receive(connection, 1)[0])
    if 1 not in offered:
        sys.exit(f"Xvnc asks for a password (security types {list(offered)})")
    connection.sendall(b"\x01")
    if struct.unpack(">I", receive(connection, 4))[0] != 0:
        sys.exit("Xvnc refused the connection")
    connection.sendall(b"\x01")  # shared
    receive(connection, 20)
    receive(connection, struct.unpack(">I", receive(connection, 4))[0])  # the desktop's name
    # SetEncodings: raw, and the pseudo-encoding that says this viewer lays out screens.
    connection.sendall(struct.pack(">BxHii", 2, 2, 0, -308))
    width = max(x + w for w, h, x, y in layout)
    height = max(y + h for w, h, x, y in layout)
    request = struct.pack(">BxHHBx", 251, width, height, len(layout))
    for number, (w, h, x, y) in enumerate(layout):
        request += struct.pack(">IHHHHI", number, x, y, w, h, 0)
    connection.sendall(request)
    # A framebuffer update request brings the server's answer: an ExtendedDesktopSize
    # rectangle whose status says whether it took the layout.
    connection.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))
    while True:
        kind = receive(connection, 1)[0]
        if kind != 0:
            sys.exit(f"Xvnc sent message {kind} first")
        rectangles = struct.unpack(">xH", receive(connection, 3))[0]
        for _ in range(rectangles):
            x, y, w, h, encoding = struct.unpack(">HHHHi", receive(connection, 12))
            if encoding != -308:
                sys.exit(f"Xvnc sent encoding {encoding} first")
            count = receive(connection, 4)[0]
            receive(connection, 16 * count)
            if x == 1:  # a change this viewer asked for
                if y != 0:
                    sys.exit(f"Xvnc refused the layout (status {y})")
                return


main()
