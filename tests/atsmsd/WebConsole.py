#!/usr/bin/python3
"""The web console in a real browser: headless Chromium driven by Selenium against atsmsd and
atsms-sim, all in one browser session. Elements are found as a person finds them: fields by
their labels, buttons by their text, parts of the page by their roles and names. Each page is
saved as a PNG under SCREENSHOTS (a folder in the build), and the paths are printed.

Usage: WebConsole.py, with ATSMSD, ATSMS_SIM and SCREENSHOTS set. Exits 77 (skipped) when
Chromium, its driver or Selenium is missing, unless CI is set.
"""
import os
import datetime
import shutil
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import EndToEnd  # noqa: E402
from EndToEnd import OWN, TOKEN, Daemon, Sim, fail  # noqa: E402

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
SHOTS = os.environ.get("SCREENSHOTS", os.getcwd())
XSS = "<img src=x onerror=alert(1)>"
OTHER = "+4930123456"
LONG = "Привет, мир! " * 12  # 156 UCS2 units: 67 + 67 + 22
NAME = "office"
SPARE = "spare"
GONE = "gone"


def missing():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium"
    for program in (CHROMIUM, DRIVER):
        if not os.access(program, os.X_OK):
            return program
    return None


class Page:
    def __init__(self, driver, base):
        from selenium.webdriver.common.by import By
        from selenium.common.exceptions import StaleElementReferenceException
        from selenium.webdriver.support.ui import WebDriverWait
        self.By = By
        self.driver = driver
        self.base = base
        self.daemon = None
        # The page renders a list anew on each change: an element seen a moment ago may be
        # gone, and is looked for again.
        self.wait = lambda seconds=10: WebDriverWait(
            driver, seconds, poll_frequency=0.05,
            ignored_exceptions=[StaleElementReferenceException])

    def field(self, label):
        """The control that the visible label names."""
        labels = [l for l in self.driver.find_elements(
            self.By.XPATH, "//label[normalize-space()='%s']" % label) if l.is_displayed()]
        if len(labels) != 1:
            fail("%d visible labels %r" % (len(labels), label))
        control = self.driver.find_element(self.By.ID, labels[0].get_attribute("for"))
        if control.accessible_name.strip() != label:
            fail("the field labelled %r is named %r" % (label, control.accessible_name))
        return control

    def button(self, name):
        buttons = [b for b in self.driver.find_elements(self.By.TAG_NAME, "button")
                   if b.is_displayed() and b.accessible_name.strip() == name]
        if len(buttons) != 1:
            fail("%d visible buttons named %r" % (len(buttons), name))
        return buttons[0]

    def region(self, role, name):
        """A visible element of a role (explicit or of its tag) with that accessible name."""
        for element in self.driver.find_elements(self.By.CSS_SELECTOR, "[role], article, section, ol, ul"):
            if (element.is_displayed() and element.aria_role == role
                    and element.accessible_name.strip() == name):
                return element
        return None

    def until(self, what, check, seconds=10):
        try:
            return self.wait(seconds).until(lambda _: check())
        except Exception:
            self.shot("failed")
            if self.daemon is not None:
                # What the service holds and said, beside what the page shows.
                print("messages: %s" % self.daemon.messages(), file=sys.stderr)
                print(open(self.daemon.log).read()[-3000:], file=sys.stderr)
            fail("timed out waiting for " + what)

    def shot(self, name):
        path = os.path.join(SHOTS, "console-%s.png" % name)
        self.driver.save_screenshot(path)
        print("screenshot: " + path)

    def no_alert(self):
        from selenium.common.exceptions import NoAlertPresentException
        try:
            text = self.driver.switch_to.alert.text
        except NoAlertPresentException:
            return
        fail("an alert came up: %r" % text)


def thread_items(page, number):
    """The messages of the thread named by the number, read at once: the list is drawn anew
    at each change."""
    region = page.region("list", number)
    if region is None:
        return []
    return page.driver.execute_script(
        "return [...arguments[0].children].map(li => ({"
        "  kind: li.classList.contains('sent') ? 'sent' : 'received',"
        "  label: li.getAttribute('aria-label'),"
        "  text: li.querySelector('.text').textContent,"
        "  meta: li.querySelector('.meta').textContent,"
        "  error: li.querySelector('.error-text') ? li.querySelector('.error-text').textContent : null,"
        "  state: li.querySelector('[data-state]') ? li.querySelector('[data-state]').dataset.state : null}))",
        region)


def of_kind(items, kind):
    return [i for i in items if i["kind"] == kind]


def row_names(page):
    """The names of the conversations' rows, in their order."""
    region = page.region("list", "Conversations")
    return [b.accessible_name for b in region.find_elements(page.By.TAG_NAME, "button")]


def open_row(page, number, key):
    region = page.region("list", "Conversations")
    if region is None:  # not one row yet
        return False
    for row in region.find_elements(page.By.TAG_NAME, "button"):
        if row.accessible_name.startswith(number + ","):
            row.send_keys(key)
            return True
    return False


def check_headers(daemon):
    """The console's files carry the policy headers; the API's answers stay as they were."""
    with urllib.request.urlopen("http://127.0.0.1:%d/" % daemon.port, timeout=10) as response:
        headers = response.headers
        body = response.read().decode()
    expected = {"Content-Security-Policy": "default-src 'self'; frame-ancestors 'none'",
                "X-Content-Type-Options": "nosniff", "Referrer-Policy": "no-referrer"}
    for name, value in expected.items():
        if headers.get(name) != value:
            fail("GET / has %s: %r" % (name, headers.get(name)))
    if "<script>" in body or " style=" in body or "onclick" in body:
        fail("the page holds inline script or style")
    request = urllib.request.Request("http://127.0.0.1:%d/v1/modems" % daemon.port,
                                     headers={"Authorization": "Bearer " + TOKEN})
    with urllib.request.urlopen(request, timeout=10) as response:
        if response.headers.get("Content-Security-Policy") is not None:
            fail("the API's answers changed: they carry the console's policy")


def run(folder):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.keys import Keys

    # The three parts of the first message are sends 1 to 3; the fourth is refused for good.
    # Beside it a second modem that would take the next message were none chosen, and one
    # that never connects.
    sim = Sim(folder, "m1", "--fail-send", "4:21")
    spare = Sim(folder, "m2")
    daemon = Daemon(folder, [(sim.link, 'name = "%s"' % NAME), (spare.link, 'name = "%s"' % SPARE),
                             (os.path.join(folder, "absent"), 'name = "%s"' % GONE)])
    check_headers(daemon)

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--window-size=1280,900", "--disable-gpu",
                     "--user-data-dir=" + os.path.join(folder, "chromium"),
                     "--disable-dev-shm-usage", "--no-first-run"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses root; as any other user it stays on.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(DRIVER, log_path=os.path.join(folder, "driver.log")),
                              options=options)
    try:
        page = Page(driver, "http://127.0.0.1:%d/" % daemon.port)
        page.daemon = daemon
        steps(page, daemon, sim, Keys)
        problems = [e for e in driver.get_log("browser")
                    if e["level"] == "SEVERE" and "/v1/" not in e["message"]]
        if problems:
            fail("the browser's console reported: %s" % problems)
    finally:
        driver.quit()
    daemon.stop()
    sim.stop()
    spare.stop()


def steps(page, daemon, sim, Keys):
    driver = page.driver
    driver.get(page.base)
    page.until("the sign-in form", lambda: page.field("Token").is_displayed())
    page.shot("sign-in")

    # A wrong token is refused and nothing else loads.
    page.field("Token").send_keys("not-the-token")
    page.button("Sign in").click()
    page.until("the refusal", lambda: driver.find_element(page.By.ID, "sign-in-error").text
               == "The token was not accepted.")
    for hidden in ("messages-view", "modems-view", "nav"):
        if driver.find_element(page.By.ID, hidden).is_displayed():
            fail("%s shows after a wrong token" % hidden)
    if driver.execute_script("return sessionStorage.getItem('atsmsd.token')") is not None:
        fail("a refused token is kept")
    page.shot("refused")

    page.field("Token").send_keys(TOKEN + Keys.ENTER)
    page.until("the console", lambda: page.field("To").is_displayed())
    if driver.execute_script("return document.cookie + localStorage.length") not in ("0", 0):
        fail("the token went into a cookie or localStorage")
    # Marked, so that a reload of the page would show.
    driver.execute_script("window.notReloaded = true")

    # The counter: GSM 7-bit, a character of the extension table (two septets), an emoji (a
    # surrogate pair in UCS2).
    message = page.field("Message")
    counter = driver.find_element(page.By.ID, "counter")
    for text, expected in (("Hello", "1 part · GSM 7-bit · 155 left"),
                           ("€", "1 part · GSM 7-bit · 158 left"),
                           ("😀", "1 part · Unicode · 68 left"),
                           (LONG, "3 parts · Unicode · 45 left")):
        message.clear()
        # ChromeDriver types characters of the basic plane only; the rest is set as if pasted.
        if all(ord(c) < 0x10000 for c in text):
            message.send_keys(text)
        else:
            driver.execute_script(
                "arguments[0].value = arguments[1];"
                "arguments[0].dispatchEvent(new Event('input'))", message, text)
        page.until("the counter %r" % expected, lambda: counter.text == expected)

    # A number the API would refuse is refused at once, with why.
    to = page.field("To")
    to.send_keys("0171 123")
    message.click()
    page.until("the number's refusal",
               lambda: "digits" in driver.find_element(page.By.ID, "to-error").text)
    to.clear()
    to.send_keys(OWN)
    # The API's refusal shows beside the field it concerns, and nothing is queued.
    validity = page.field("Validity")
    validity.send_keys("soon")
    page.button("Send").click()
    page.until("the validity's refusal", lambda: driver.find_element(
        page.By.ID, "validity-error").text.startswith("validity must be"))
    if validity.get_attribute("aria-invalid") != "true" or daemon.messages():
        fail("the refused send: %r, %s" % (validity.get_attribute("aria-invalid"),
                                           daemon.messages()))
    validity.clear()

    # The modems to choose from, by name and state; the API's refusal of one beside the field.
    from selenium.webdriver.support.ui import Select
    modem = Select(page.field("Modem"))
    choices = ["Any modem", NAME + " (connected)", SPARE + " (connected)",
               GONE + " (not connected)"]
    page.until("the modems to choose from",
               lambda: [o.text for o in modem.options] == choices)
    if modem.first_selected_option.text != "Any modem":
        fail("a modem is chosen at first: %r" % modem.first_selected_option.text)
    # As a page left open while the service was started again with other modems (chosen at
    # once: the page keeps a chosen modem that went, and drops any other).
    driver.execute_script("arguments[0].add(new Option('z (connected)', 'z'));"
                          "arguments[0].value = 'z'", page.field("Modem"))
    page.button("Send").click()
    page.until("the modem's refusal", lambda: driver.find_element(
        page.By.ID, "modem-error").text == "modem: no modem is named z")
    if page.field("Modem").get_attribute("aria-invalid") != "true" or daemon.messages():
        fail("the refused modem: %r, %s" % (page.field("Modem").get_attribute("aria-invalid"),
                                            daemon.messages()))
    modem.select_by_visible_text(NAME + " (connected)")

    # Enter sends; the conversation opens with the message and its live state.
    message.send_keys(Keys.ENTER)
    sent = page.until("the sent message", lambda: of_kind(thread_items(page, OWN), "sent"))[0]
    if sent["text"] != LONG or not sent["label"].startswith("Sent message"):
        fail("the thread shows %s" % sent)
    page.until("delivered", lambda: [i for i in of_kind(thread_items(page, OWN), "sent")
                                     if i["state"] == "delivered"], 30)
    sent = of_kind(thread_items(page, OWN), "sent")[0]
    if "3 parts" not in sent["meta"] or "by " + NAME not in sent["meta"]:
        fail("the sent message's details: %r" % sent["meta"])
    if [m["modem"] for m in daemon.messages()] != [NAME]:
        fail("the chosen modem did not send it: %s" % daemon.messages())
    # The loopback, its three parts joined, in the same conversation.
    received = page.until("the loopback", lambda: of_kind(thread_items(page, OWN), "received"),
                          30)[0]
    if received["text"] != LONG or "3 parts" not in received["meta"]:
        fail("the loopback shows %s" % received)
    page.shot("conversation")

    # A received text that is markup shows as its characters, and runs nothing.
    sim.send("deliver %s %s" % (OTHER, XSS))
    names = page.until("the new conversation", lambda: [
        n for n in [row_names(page)] if n and n[0].startswith(OTHER)], 30)[0]
    if names[0] != OTHER + ", 1 message, 1 new" or not names[1].startswith(OWN):
        fail("the conversations, newest first: %s" % names)
    page.until("the new conversation opened", lambda: open_row(page, OTHER, Keys.ENTER))
    shown = page.until("the markup text", lambda: of_kind(thread_items(page, OTHER), "received"))
    if shown[0]["text"] != XSS:
        fail("the text shows as %r" % shown[0]["text"])
    if driver.find_elements(page.By.CSS_SELECTOR, "main img"):
        fail("the text became an element")
    time.sleep(0.3)  # an onerror would have run by now
    page.no_alert()
    if not driver.execute_script("return window.notReloaded === true"):
        fail("the page was reloaded")
    page.shot("markup")

    # A send the network refuses: failed, with the error in words.
    to.clear()
    to.send_keys(OTHER)
    message.send_keys("Refused by the network" + Keys.ENTER)
    failed = page.until("the failed message", lambda: [
        i for i in of_kind(thread_items(page, OTHER), "sent") if i["state"] == "failed"], 30)[0]
    if not failed["error"] or "21" not in failed["error"] and "reject" not in failed["error"]:
        fail("the failed message's error: %s" % failed)
    # The choice stays from one send to the next: the office sent it, where the even spread
    # would have given it to the spare modem, which has sent nothing yet.
    if [m["modem"] for m in daemon.messages()] != [NAME, NAME]:
        fail("the chosen modem did not take the second message: %s" % daemon.messages())
    page.shot("failed-send")
    page.until("the first conversation again", lambda: open_row(page, OWN, Keys.ENTER))
    page.until("its thread", lambda: thread_items(page, OWN))
    driver.execute_script("window.scrollTo(0, 0)")
    page.shot("conversations")

    # The modem's card (drawn anew at each change of the modem, so read at once).
    page.button("Modems").click()
    card = page.until("the modem's card", lambda: driver.execute_script(
        "const card = arguments[0];"
        "return {text: card.innerText,"
        "        bars: card.querySelector('[role=img]').getAttribute('aria-label')}",
        page.region("article", "Modem " + NAME)))
    for part in ("Port\n" + sim.link, "Connected", "since", "26201", "-73 dBm",
                 "1 sent, 2 received", "Last error"):
        if part not in card["text"]:
            fail("the card lacks %r: %r" % (part, card["text"]))
    if card["bars"] != "4 of 4 bars":
        fail("the signal bars: %r" % card["bars"])
    page.shot("modems")

    page.button("Conversations").click()
    act_on_messages(page, daemon, Keys)

    # At 360 px nothing needs scrolling sideways; and dark when the system prefers it.
    driver.set_window_size(360, 800)
    time.sleep(0.2)
    width = driver.execute_script("return document.documentElement.scrollWidth")
    if width > 360:
        fail("at 360 px the page is %d px wide" % width)
    page.shot("narrow")
    driver.set_window_size(1280, 900)
    light = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    dark = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    if light == dark:
        fail("the same colours in the dark scheme: %s" % dark)
    page.shot("dark")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    # Every control is reached with Tab.
    driver.execute_script("document.activeElement.blur()")
    reached = set()
    body = driver.find_element(page.By.TAG_NAME, "body")
    for _ in range(60):
        body.send_keys(Keys.TAB) if not reached else driver.switch_to.active_element.send_keys(Keys.TAB)
        reached.add(driver.switch_to.active_element.get_attribute("id"))
    for wanted in ("to", "message", "modem", "status-report", "flash", "validity", "send-button",
                   "sign-out", "show-modems"):
        if wanted not in reached:
            fail("Tab never reaches #%s" % wanted)

    page.button("Sign out").click()
    page.until("the sign-in form again", lambda: page.field("Token").is_displayed())
    if driver.execute_script("return sessionStorage.getItem('atsmsd.token')") is not None:
        fail("Sign out kept the token")
    if driver.find_element(page.By.ID, "conversation-list").find_elements(page.By.TAG_NAME, "li"):
        fail("Sign out left the conversations in the page")


def sent_bubble(page, number, text, by_id=False):
    """The (first) sent message of that text, or id, in the thread, read at once: its state,
    the time it shows, the names of its buttons and the texts beside it."""
    region = page.region("list", number)
    if region is None:
        return None
    return page.driver.execute_script(
        "const li = [...arguments[0].querySelectorAll('li.sent')].find(li => arguments[2]"
        "  ? li.dataset.id === String(arguments[1])"
        "  : li.querySelector('.text').textContent === arguments[1]);"
        "if (!li) return null;"
        "return {id: Number(li.dataset.id), state: li.querySelector('[data-state]').dataset.state,"
        "  time: li.querySelector('.meta').textContent.split(' · ')[1],"
        "  notes: [...li.querySelectorAll('.meta, .error')].map(p => p.textContent),"
        "  buttons: [...li.querySelectorAll('button')].map(b => b.getAttribute('aria-label')),"
        "  focused: document.activeElement === li}", region, text, by_id)


def press(page, number, name):
    """Enter on the thread's button of that accessible name, as a keyboard user does (looked
    for again should the thread be drawn anew under it)."""
    def attempt():
        buttons = [b for b in page.region("list", number).find_elements(page.By.TAG_NAME, "button")
                   if b.accessible_name == name]
        if len(buttons) != 1:
            return False
        buttons[0].send_keys("\n")
        return True
    page.until("one button named %r" % name, attempt)


def in_an_hour():
    later = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)
    return later.strftime("%Y-%m-%dT%H:%M:%SZ")


def act_on_messages(page, daemon, Keys):
    """Cancel a queued message, a cancel the API refuses, and Send again a failed one."""
    driver = page.driver
    # Queued by another client, for later: it shows at once, with its Cancel.
    later_id = daemon.post(OTHER, "See you tomorrow", send_at=in_an_hour())
    page.until("the other conversation opened", lambda: open_row(page, OTHER, Keys.ENTER))
    later = page.until("the message for later",
                       lambda: sent_bubble(page, OTHER, "See you tomorrow"))
    if later["state"] != "queued" or not any(n.startswith("To be sent at") for n in later["notes"]):
        fail("the message for later: %s" % later)
    if later["buttons"] != ["Cancel the message of " + later["time"]]:
        fail("the queued message's buttons: %s" % later["buttons"])
    page.shot("cancel")
    press(page, OTHER, later["buttons"][0])
    later = page.until("the message cancelled", lambda: [
        b for b in [sent_bubble(page, OTHER, "See you tomorrow")] if b["state"] == "cancelled"])[0]
    if later["buttons"] or not later["focused"]:
        fail("after Cancel: %s" % later)
    if daemon.request("GET", "/v1/messages/%d" % later_id)[1]["state"] != "cancelled":
        fail("Cancel did not cancel it in the service")

    # Cancelled elsewhere while the page heard nothing of it (its event stream refused, the
    # page read anew): the service's refusal shows beside the message, which the page reads
    # again, so that it shows as it is without waiting for the stream.
    race_id = daemon.post(OTHER, "Changed my mind", send_at=in_an_hour())
    page.until("the second message for later",
               lambda: sent_bubble(page, OTHER, "Changed my mind"))
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/v1/events*"]})
    driver.refresh()
    page.until("the page without its stream", lambda: driver.find_element(
        page.By.ID, "connection").text.startswith("Reconnecting"))
    page.until("the other conversation opened again", lambda: open_row(page, OTHER, Keys.ENTER))
    race = page.until("the second message read again", lambda: [
        b for b in [sent_bubble(page, OTHER, "Changed my mind")] if b and b["buttons"]])[0]
    status, _ = daemon.request("DELETE", "/v1/messages/%d" % race_id)
    if status != 204:
        fail("DELETE gave %d" % status)
    press(page, OTHER, race["buttons"][0])
    refusal = "Not cancelled: the message is cancelled"
    race = page.until("the refusal beside the message", lambda: [
        b for b in [sent_bubble(page, OTHER, "Changed my mind")]
        if refusal in b["notes"] and b["state"] == "cancelled"])[0]
    if race["buttons"] or not race["focused"]:
        fail("after the refused Cancel: %s" % race)
    page.no_alert()
    page.shot("cancel-refused")
    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
    page.until("the stream again", lambda: driver.find_element(
        page.By.ID, "connection").text == "Live")

    # The failed one sent again: a new message, which the chosen modem sends this time.
    failed = sent_bubble(page, OTHER, "Refused by the network")
    if failed["buttons"] != ["Send again the message of " + failed["time"]]:
        fail("the failed message's buttons: %s" % failed["buttons"])
    press(page, OTHER, failed["buttons"][0])
    again = page.until("the new message", lambda: [
        m for m in daemon.messages() if m.get("resend_of") == failed["id"]])[0]
    if again["id"] == failed["id"] or again["text"] != "Refused by the network":
        fail("the resent message: %s" % again)
    shown = page.until("the new message delivered", lambda: [
        m for m in of_kind(thread_items(page, OTHER), "sent")
        if m["text"] == "Refused by the network" and m["state"] == "delivered"], 30)
    if len(shown) != 1:
        fail("the thread after Send again: %s" % thread_items(page, OTHER))
    notes = sent_bubble(page, OTHER, again["id"], by_id=True)["notes"]
    if "Sent again from the message of " + failed["time"] not in notes:
        fail("the new message does not tell what it sends again: %s" % notes)
    failed = sent_bubble(page, OTHER, "Refused by the network")  # the first of the two
    if failed["state"] != "failed" or failed["buttons"] or not any(
            n.startswith("Sent again at") for n in failed["notes"]):
        fail("the failed message after Send again: %s" % failed)
    delivered = daemon.request("GET", "/v1/messages/%d" % again["id"])[1]
    if delivered["modem"] != NAME or delivered["state"] != "delivered":
        fail("the resent message in the service: %s" % delivered)
    page.shot("sent-again")


def main():
    absent = missing()
    if absent:
        print("skipped: %s is not installed" % absent)
        sys.exit(1 if os.environ.get("CI") else 77)
    os.makedirs(SHOTS, exist_ok=True)
    EndToEnd.run_in_folder(run, "web console", prefix="atsmsd_web_")


if __name__ == "__main__":
    main()
