#!/usr/bin/python3
"""The dashboard in a real, headless Chromium against the real server and real journals.

usage: dashboard_test.py JAVA CLI_JAR WORK_DIR [unittest arguments]

Every case starts `./run dashboard` (the command line's jar) as a child process over a journal
that another child process of the command line writes, and drives the page with Selenium.
"""
import http.client
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

JAVA, CLI_JAR, WORK = sys.argv[1:4]
del sys.argv[1:4]

# A slow objective: each evaluation sleeps a little, so that a run's generations come one by one.
SLOW_OBJECTIVE = """#!/bin/sh
sleep 0.02
awk -v x="$1" 'BEGIN { print (x - 0.3) * (x - 0.3) + 1 }'
"""


def cli(*arguments, **options):
    """Starts the command line as a child process, in a session of its own."""
    return subprocess.Popen([JAVA, "-Djava.awt.headless=true", "-jar", CLI_JAR, *arguments],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True, **options)


def end(process):
    """Ends a child with Ctrl-C (SIGINT), then for good; returns its exit status."""
    if process.poll() is None:
        process.send_signal(signal.SIGINT)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if process.stdout:
        process.stdout.close()
    return process.returncode


class Dashboard:
    """`./run dashboard FILE` as a child process, with the address it printed."""

    def __init__(self, journal):
        self.process = cli("dashboard", journal, "--port", "0")
        self.lines = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line.rstrip("\n"))
            if line.startswith("http://"):
                self.address = line.strip()
                parts = urllib.parse.urlsplit(self.address)
                self.host, self.port = parts.hostname, parts.port
                self.token = urllib.parse.parse_qs(parts.query)["token"][0]
                return
        raise AssertionError("the dashboard printed no address: " + "\n".join(self.lines))

    def close(self):
        return end(self.process)


def browser(profile):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                     "--window-size=1280,1000"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def finished_journal(directory):
    """A journal of three finished runs: two seeds of Rastrigin and one of Sphere."""
    journal = os.path.join(directory, "finished.db")
    if os.path.exists(journal):
        return journal
    for arguments in (["--function", "rastrigin", "--runs", "2"], ["--function", "sphere"]):
        run = subprocess.run([JAVA, "-Djava.awt.headless=true", "-jar", CLI_JAR, *arguments, "--dimensions", "3",
                              "--islands", "3", "--population", "10", "--generations", "40", "--journal", journal,
                              "-q"], capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stdout + run.stderr
    return journal


class DashboardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        cls.directory = tempfile.mkdtemp(prefix="dashboard-", dir=WORK)
        cls.driver = browser(os.path.join(cls.directory, "chromium-profile"))
        cls.driver.set_page_load_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.directory, ignore_errors=True)

    def wait(self, condition, seconds=20, message=""):
        return WebDriverWait(self.driver, seconds, poll_frequency=0.1,
                             ignored_exceptions=(StaleElementReferenceException,)).until(condition, message)

    def runs_rows(self):
        """The runs table's cells, read at one moment."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#runs-table tbody tr')]"
            ".map(row => [...row.cells].map(cell => cell.innerText.trim()));")

    def text(self, element_id):
        return self.driver.execute_script("const e = document.getElementById(arguments[0]);"
                                          " return e ? e.innerText.trim() : null;", element_id)

    def test_runs_page_lists_a_finished_journal_and_compares_its_runs(self):
        journal = finished_journal(self.directory)
        dashboard = Dashboard(journal)
        try:
            self.assertTrue(dashboard.address.startswith("http://127.0.0.1:"), dashboard.address)
            self.driver.get(dashboard.address)
            self.wait(lambda d: len(self.runs_rows()) == 3, message="the runs page should list three runs")
            rows = self.runs_rows()
            # run, label, objective, state, generation, evaluations, best
            self.assertEqual([r[1] for r in rows], ["1", "2", "3"])
            self.assertEqual([r[3] for r in rows], ["rastrigin", "rastrigin", "sphere"])
            self.assertEqual([r[4] for r in rows], ["complete"] * 3)
            self.assertEqual([r[5] for r in rows], ["40 / 40"] * 3)
            self.assertEqual([r[6].replace(",", "") for r in rows], ["1200"] * 3)
            for r in rows:
                self.assertGreaterEqual(float(r[7]), 0.0)
            # Two runs ticked: one chart, a line each.
            for box in self.driver.find_elements(By.CSS_SELECTOR, "#runs-table tbody input[type=checkbox]")[:2]:
                box.click()
            self.wait(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#compare-chart path.series")) == 2)
            points = [int(p.get_attribute("data-points"))
                      for p in self.driver.find_elements(By.CSS_SELECTOR, "#compare-chart path.series")]
            self.assertEqual(points, [40, 40])
            # One run's page: its curves, its best designs with the variables' names, its command.
            self.driver.find_element(By.LINK_TEXT, "3").click()
            self.wait(lambda d: self.text("generation") == "40 / 40")
            names = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#best-table thead th")]
            self.assertEqual(names, ["#", "value", "x1", "x2", "x3"])
            values = [float(tr.find_elements(By.TAG_NAME, "td")[1].text)
                      for tr in self.driver.find_elements(By.CSS_SELECTOR, "#best-table tbody tr")]
            self.assertEqual(len(values), 10)
            self.assertEqual(values, sorted(values))
            command = self.driver.find_element(By.ID, "command").text
            self.assertIn("--function sphere", command)
            self.assertIn("--seed 1", command)
            self.driver.find_element(By.ID, "show-islands").click()
            self.wait(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#chart path.island")) == 3)
            screenshot = os.path.join(WORK, "dashboard-run.png")
            self.assertTrue(self.driver.save_screenshot(screenshot))
            self.assertGreater(os.path.getsize(screenshot), 10000)
            # The journal deleted under the open page: a banner says so, and the server goes on.
            os.remove(journal)
            self.wait(lambda d: "was deleted" in (self.text("banner") or ""), message="the page should say so")
            self.assertIsNone(dashboard.process.poll())
        finally:
            dashboard.close()

    def test_a_live_run_grows_on_the_page_and_its_stop_button_cancels_it(self):
        objective = os.path.join(self.directory, "slow.sh")
        with open(objective, "w") as f:
            f.write(SLOW_OBJECTIVE)
        journal = os.path.join(self.directory, "live.db")
        csv = os.path.join(self.directory, "live.csv")
        run = cli("--command", "sh " + objective + " {x1}", "--lower", "-1", "--upper", "1", "--dimensions", "1",
                  "--islands", "2", "--population", "4", "--generations", "100000", "--threads", "8",
                  "--journal", journal, "--csv", csv, "--progress", "lines")
        dashboard = None
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(journal) and time.monotonic() < deadline:
                time.sleep(0.1)
            dashboard = Dashboard(journal)
            self.driver.get(dashboard.address + "#run/1")
            generation = lambda d: int((self.text("generation") or "0").split(" / ")[0])
            points = lambda d: int(d.find_element(By.CSS_SELECTOR, "#chart path.series").get_attribute("data-points"))
            self.wait(lambda d: generation(d) >= 3, message="the run's first generations should appear")
            first, first_points = generation(self.driver), points(self.driver)
            self.assertEqual(self.text("run-state"), "running")
            # The same page, not reloaded, shows later generations and a longer curve.
            self.driver.execute_script("window.notReloaded = true")
            self.wait(lambda d: generation(d) >= first + 5 and points(d) >= first_points + 5,
                      message="the generation count and the chart should grow")
            self.assertTrue(self.driver.execute_script("return window.notReloaded === true"))

            self.driver.find_element(By.ID, "stop-button").click()
            alert = self.wait(expected_conditions.alert_is_present(), message="the stop button should ask first")
            self.assertIn("Stop run 1", alert.text)
            alert.accept()
            output, _ = run.communicate(timeout=60)
            self.assertEqual(run.returncode, 130, output)
            self.assertIn("cancelled", output)
            with open(csv) as f:
                rows = f.read().splitlines()
            self.assertTrue(rows[0].startswith("generation,"), rows[:1])
            recorded = len(rows) - 1
            self.assertGreaterEqual(recorded, first + 5)
            self.wait(lambda d: self.text("run-state") == "cancelled",
                      message="the page should show the run as cancelled")
            self.wait(lambda d: generation(d) == recorded)
            self.assertTrue(self.driver.execute_script("return window.notReloaded === true"))
        finally:
            end(run)
            if dashboard:
                dashboard.close()

    def test_without_the_token_a_request_gets_403_and_nothing_of_the_journal(self):
        journal = finished_journal(self.directory)
        dashboard = Dashboard(journal)
        try:
            base = "http://%s:%d" % (dashboard.host, dashboard.port)
            for path in ["/", "/api/runs", "/api/run?id=1&since=0&full=1", "/dashboard.js",
                         "/api/runs?token=" + dashboard.token[:-1] + "x", "/api/runs?token="]:
                connection = http.client.HTTPConnection(dashboard.host, dashboard.port, timeout=10)
                connection.request("GET", path)
                response = connection.getresponse()
                body = response.read().decode()
                connection.close()
                self.assertEqual(response.status, 403, path)
                self.assertNotIn("rastrigin", body)
                self.assertNotIn("runs", body)
            connection = http.client.HTTPConnection(dashboard.host, dashboard.port, timeout=10)
            connection.request("POST", "/api/stop?id=1")
            self.assertEqual(connection.getresponse().status, 403)
            connection.close()
            # With it, the same client gets the runs.
            connection = http.client.HTTPConnection(dashboard.host, dashboard.port, timeout=10)
            connection.request("GET", "/api/runs?token=" + dashboard.token)
            response = connection.getresponse()
            self.assertEqual(response.status, 200)
            self.assertIn("rastrigin", response.read().decode())
            connection.close()
            # The browser: the page without its token shows the refusal and no runs.
            self.driver.get(base + "/")
            self.assertIn("403", self.driver.find_element(By.TAG_NAME, "body").text)
            self.assertEqual(self.driver.find_elements(By.ID, "runs-table"), [])
            status = self.driver.execute_async_script(
                "const done = arguments[0]; fetch('/api/runs').then(r => done(r.status), e => done(String(e)));")
            self.assertEqual(status, 403)
        finally:
            dashboard.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
