"""Signs in to the chat server with a stock XMPP client (slixmpp), as the
given player or else as a new guest of crossrace-web, sends one chat message
and leaves.
usage: send_chat_message.py WEB_URL CHAT_HOST CHAT_PORT DOMAIN TO_PLAYER_ID TEXT [PLAYER_ID TOKEN]"""
import asyncio
import json
import sys
import urllib.request

import slixmpp


def guest(web_url):
    request = urllib.request.Request(web_url + "/api/accounts/guest", data=b"name=Ghost", method="POST")
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.load(reply)["data"]


class Sender(slixmpp.ClientXMPP):
    def __init__(self, jid, token, to, text):
        super().__init__(jid, token)
        self.to, self.text, self.sent = to, text, False
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("failed_auth", lambda _: self.disconnect())

    async def start(self, _):
        self.send_presence()
        self.send_message(mto=self.to, mbody=self.text, mtype="chat")
        self.sent = True
        await asyncio.sleep(1)
        self.disconnect()


def main():
    web_url, host, port, domain, to, text = sys.argv[1:7]
    account = {"player_id": sys.argv[7], "token": sys.argv[8]} if len(sys.argv) > 8 else guest(web_url)
    client = Sender(account["player_id"] + "@" + domain, account["token"], to + "@" + domain, text)
    client["feature_mechanisms"].unencrypted_plain = True
    client.enable_plaintext = True
    client.connect(address=(host, int(port)), use_ssl=False, disable_starttls=True, force_starttls=False)
    try:
        client.loop.run_until_complete(asyncio.wait_for(client.disconnected, 20))
    except asyncio.TimeoutError:
        pass
    print("sent" if client.sent else "not sent")
    return 0 if client.sent else 1


sys.exit(main())
