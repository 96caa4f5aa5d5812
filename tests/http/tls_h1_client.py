# HTTP/1.1 over TLS the way the tests need it, beyond what curl does:
#   tls_h1_client.py PORT CA_FILE resume 1.2|1.3   reconnects with the first connection's session;
#                                                  prints "resumed" or "full"
#   tls_h1_client.py PORT CA_FILE pipeline         sends /next while /wait is answered; prints the
#                                                  paths the bodies name, in the order they came
#   tls_h1_client.py PORT CA_FILE leave            sends /hold and goes away while it is waited on
import socket
import ssl
import sys
import time

port, ca_file, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.load_verify_locations(ca_file)
context.set_alpn_protocols(["http/1.1"])


def connect(session=None):
    raw = socket.create_connection(("127.0.0.1", port), timeout=20)
    return context.wrap_socket(raw, server_hostname="127.0.0.1", session=session)


def get(path):
    return f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()


def read_until(stream, marker):
    got = b""
    while marker.encode() not in got:
        chunk = stream.recv(65536)
        if not chunk:
            break
        got += chunk
    return got.decode()


if mode == "resume":
    version = ssl.TLSVersion.TLSv1_2 if sys.argv[4] == "1.2" else ssl.TLSVersion.TLSv1_3
    context.minimum_version = context.maximum_version = version
    first = connect()
    first.sendall(get("/first"))
    read_until(first, "/first")  # a TLS 1.3 ticket arrives after the handshake
    session = first.session
    first.close()
    second = connect(session)
    second.sendall(get("/second"))
    reply = read_until(second, "/second")
    print(("resumed" if second.session_reused else "full") if "/second" in reply else reply)
elif mode == "pipeline":
    stream = connect()
    stream.sendall(get("/wait"))
    time.sleep(0.2)  # the first request is in its handler by now
    stream.sendall(get("/next"))
    replies = read_until(stream, "/next")
    words = replies.split()  # each body begins with the method and the path
    print(" ".join(words[at + 1] for at, word in enumerate(words[:-1]) if word == "GET"))
elif mode == "leave":
    stream = connect()
    stream.sendall(get("/hold"))
    time.sleep(0.2)
    stream.close()
