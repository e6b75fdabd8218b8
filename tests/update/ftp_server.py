"""A small FTP server for the update tests: one account, one folder, on
127.0.0.1 and a free port, which it prints as its first line of output."""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--no-pwd", action="store_true")
    parser.add_argument("--throttle", type=int, default=0, help="bytes a second sent")
    parser.add_argument("--size-delay", type=float, default=0, help="seconds before each SIZE answer")
    parser.add_argument("--listing-bytes", type=int, default=0,
                        help="MLSD and NLST answer this many bytes of made-up files, made as they are sent")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    Handler.auth_failed_timeout = 0
    Handler.proto_cmds = dict(FTPHandler.proto_cmds)
    if args.no_mlsd:
        Handler.proto_cmds.pop("MLSD", None)
    if args.no_pwd:
        Handler.ftp_PWD = lambda self, line: self.respond("550 Not today.")
        Handler.ftp_XPWD = Handler.ftp_PWD
    if args.listing_bytes:
        def made_up(with_facts):
            sent = 0
            number = 0
            while sent < args.listing_bytes:
                name = "file%09d.bin" % number
                line = ("type=file;size=%d; %s\r\n" % (number, name) if with_facts else name + "\r\n").encode()
                sent += len(line)
                number += 1
                yield line

        class Producer(BufferedIteratorProducer):
            loops = 2000

        def listing(with_facts, cmd):
            def handler(self, path):
                self.push_dtp_data(Producer(made_up(with_facts)), isproducer=True, cmd=cmd)
                return path
            return handler

        Handler.ftp_MLSD = listing(True, "MLSD")
        Handler.ftp_NLST = listing(False, "NLST")
    if args.size_delay:
        def slow_size(self, path):
            self.ioloop.call_later(args.size_delay, lambda: FTPHandler.ftp_SIZE(self, path))
        Handler.ftp_SIZE = slow_size
    if args.throttle:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.throttle
        Handler.dtp_handler = dtp

    logging.basicConfig(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    sys.exit(main())
