#!/usr/bin/python3
"""The runs page in a headless Chromium: from the start of the page's navigation until its list
of runs is drawn, over a journal of many runs, loaded again and again in one browser.

usage: runs_page.py JAVA CLI_JAR JOURNAL [loads=20]

The journal is DashboardCost's dashboard-1000.db (run DashboardCost first). The dashboard is
started as `./run dashboard` would be, and the first load waits a little so that the server's
first read of the runs is over, as it is by the time a person has opened the address.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

java, jar, journal = sys.argv[1:4]
loads = int(sys.argv[4]) if len(sys.argv) > 4 else 20
server = subprocess.Popen([java, "-Djava.awt.headless=true", "-jar", jar, "dashboard", journal],
                          stdout=subprocess.PIPE, text=True, start_new_session=True)
try:
    address = next(line.strip() for line in server.stdout if line.startswith("http://"))
    time.sleep(2)
    profile = tempfile.mkdtemp(prefix="runs-page-")
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    times, rows = [], 0
    try:
        for load in range(loads + 1):
            driver.get(address + "&load=" + str(load))
            for _ in range(300):
                drawn = driver.execute_script("const m = performance.getEntriesByName('runs-drawn');"
                                              " return m.length ? m[0].startTime : null;")
                if drawn is not None:
                    break
                time.sleep(0.02)
            rows = driver.execute_script("return document.querySelectorAll('#runs-table tbody tr').length;")
            if load > 0:  # the first load also starts the browser's own caches
                times.append(drawn)
    finally:
        driver.quit()
    times.sort()
    print("runs page of %d runs in Chromium, navigation start to the list drawn, %d loads: median %.1f ms"
          " (%.1f to %.1f)" % (rows, len(times), statistics.median(times), times[0], times[-1]))
finally:
    server.terminate()
    server.wait()
