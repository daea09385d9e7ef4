"""A stock XMPP client (slixmpp) against our chat server: signs in with a
player id and token, sends "ping" to a peer and waits for its "pong".
usage: stock_client.py JID TOKEN HOST PORT PEER_JID"""
import asyncio
import sys

import slixmpp


class Stock(slixmpp.ClientXMPP):
    def __init__(self, jid, password, peer):
        super().__init__(jid, password)
        self.peer = peer
        self.result = "no reply"
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("failed_auth", self.failed)
        self.add_event_handler("message", self.message)

    async def start(self, _):
        self.send_presence()
        await self.get_roster()
        self.send_message(mto=self.peer, mbody="ping", mtype="chat")

    def failed(self, _):
        self.result = "refused"
        self.disconnect()

    def message(self, msg):
        if msg["type"] == "chat" and msg["from"].bare == self.peer and msg["body"] == "pong":
            self.result = "exchanged"
            self.disconnect()


def main():
    jid, token, host, port, peer = sys.argv[1:6]
    client = Stock(jid, token, peer)
    # The loopback server offers no TLS and takes PLAIN in the clear.
    client["feature_mechanisms"].unencrypted_plain = True
    client.enable_plaintext = True
    client.connect(address=(host, int(port)), use_ssl=False, disable_starttls=True, force_starttls=False)
    try:
        client.loop.run_until_complete(asyncio.wait_for(client.disconnected, 20))
    except asyncio.TimeoutError:
        pass
    print(client.result)
    return 0 if client.result == "exchanged" else 1


sys.exit(main())
