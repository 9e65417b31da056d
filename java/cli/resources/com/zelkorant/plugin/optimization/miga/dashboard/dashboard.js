'use strict';
// The dashboard's page: the runs of the journal, one run's curves and designs, and the runs
// ticked for comparison, polled about every half second; each poll of a run asks only for the
// generations after those it has.
(function () {
  const token = document.body.dataset.token;
  const POLL_MS = 500;
  const COLORS = ['#1f5fbf', '#d9480f', '#2b8a3e', '#862e9c', '#c2255c', '#0b7285', '#5c940d', '#e67700',
    '#364fc7', '#a61e4d'];
  const SVG = 'http://www.w3.org/2000/svg';
  const $ = (id) => document.getElementById(id);

  let view = null;          // {kind: 'runs'} or {kind: 'run', id}
  let runs = [];            // the runs list's rows
  const series = new Map(); // run id -> {generations: [...], best: [...], names, settings, command, islands}
  const compared = new Set();
  let gone = null;
  let timer = null;
  let shownRuns = null;
  let shownRun = null;

  function url(path) {
    return path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token);
  }

  async function api(path, options) {
    const response = await fetch(url(path), Object.assign({cache: 'no-store'}, options || {}));
    const body = await response.json();
    if (body.gone) showGone(body.gone);
    return body;
  }

  function showGone(message) {
    gone = message;
    const banner = $('banner');
    banner.textContent = message + '. The page shows what it read before; the server keeps running.';
    banner.hidden = false;
  }

  function format(value, digits) {
    if (value === null || value === undefined) return '–';
    if (typeof value !== 'number') return String(value);
    if (value === 0) return '0';
    const magnitude = Math.abs(value);
    if (magnitude >= 1e6 || magnitude < 1e-3) return value.toExponential(digits === undefined ? 4 : digits - 1);
    return Number(value.toPrecision(digits === undefined ? 6 : digits)).toString();
  }

  // One formatter each, made once: a list of a thousand runs formats two thousand times.
  const DATE = new Intl.DateTimeFormat(undefined, {year: 'numeric', month: '2-digit', day: '2-digit',
    hour: '2-digit', minute: '2-digit', second: '2-digit'});
  const COUNT = new Intl.NumberFormat();

  function time(text) {
    if (!text) return '–';
    const date = new Date(text);
    if (isNaN(date)) return text;
    return DATE.format(date);
  }

  function cell(row, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    row.appendChild(td);
    return td;
  }

  function stateBadge(state) {
    const span = document.createElement('span');
    span.className = 'state state-' + state;
    span.textContent = state;
    return span;
  }

  // ---- the runs list ----

  /** The table's rows by run id, each with the text of the run it shows: unchanged runs keep their row. */
  const runRows = new Map();

  function renderRuns() {
    const body = document.createDocumentFragment();
    for (const run of runs) {
      const text = JSON.stringify(run);
      const known = runRows.get(run.id);
      if (known && known.text === text) {
        body.appendChild(known.row);
        continue;
      }
      const row = document.createElement('tr');
      runRows.set(run.id, {text: text, row: row});
      row.className = 'selectable';
      row.dataset.run = run.id;
      const tick = document.createElement('input');
      tick.type = 'checkbox';
      tick.checked = compared.has(run.id);
      tick.title = 'compare';
      tick.addEventListener('change', () => {
        if (tick.checked) compared.add(run.id); else compared.delete(run.id);
        poll();
      });
      cell(row, '').appendChild(tick);
      const link = document.createElement('a');
      link.href = '#run/' + run.id;
      link.textContent = run.id;
      cell(row, '').appendChild(link);
      cell(row, run.label || '');
      cell(row, run.objective || '');
      cell(row, '', 'state-cell').appendChild(stateBadge(run.state));
      cell(row, run.generation + ' / ' + run.generations, 'number generation');
      cell(row, COUNT.format(run.evaluations), 'number');
      cell(row, run.best === null && run.bestPending ? '…' : format(run.best), 'number best');
      cell(row, run.rate === null ? '–' : format(run.rate, 3) + '/s', 'number');
      cell(row, time(run.started));
      cell(row, time(run.lastCommit));
      body.appendChild(row);
    }
    $('runs-table').querySelector('tbody').replaceChildren(body);
    $('no-runs').hidden = runs.length > 0;
    // When the list was first drawn, for the benchmark of the runs page.
    if (performance.getEntriesByName('runs-drawn').length === 0) performance.mark('runs-drawn');
  }

  async function pollRuns() {
    const body = await api('/api/runs');
    if (body.runs) {
      $('journal-name').textContent = body.journal;
      runs = body.runs;
      // Drawn again only when a row changed, so that a click never lands on a row being replaced.
      const text = JSON.stringify(runs);
      if (text !== shownRuns) renderRuns();
      shownRuns = text;
    }
    const ids = [...compared].filter((id) => runs.some((r) => r.id === id));
    $('compare-box').hidden = ids.length === 0;
    if (ids.length === 0) return;
    for (const id of ids) await pollSeries(id);
    drawChart($('compare-chart'), ids.filter((id) => series.has(id)).map((id, i) => ({
      name: 'run ' + id + labelOf(id), color: COLORS[i % COLORS.length], className: 'series',
      points: series.get(id).generations.map((g) => [g[0], g[2]]),
    })), [], 'best so far');
  }

  function labelOf(id) {
    const run = runs.find((r) => r.id === id);
    return run ? ' (seed ' + run.seed + ')' : '';
  }

  // ---- one run ----

  async function pollSeries(id) {
    let known = series.get(id);
    const since = known ? known.generations.length : 0;
    const body = await api('/api/run?id=' + id + '&since=' + since + (known ? '' : '&full=1'));
    if (!body.generations) return body;
    if (!known) {
      known = {generations: [], best: [], names: body.names, settings: body.settings, command: body.command,
        islands: body.islands};
      series.set(id, known);
    }
    // The answer starts where it was asked to, unless the journal holds fewer generations.
    known.generations.length = Math.min(known.generations.length, body.from);
    for (const g of body.generations) known.generations.push(g);
    if (body.best) known.best = body.best;
    known.stageStarts = body.stageStarts;
    known.run = body.run;
    return body;
  }

  function renderRun(id) {
    const known = series.get(id);
    if (!known || !known.run) return;
    const run = known.run;
    const signature = JSON.stringify([run, known.generations.length, $('show-islands').checked]);
    if (signature === shownRun) return;
    shownRun = signature;
    $('run-title').textContent = 'Run ' + run.id + (run.label ? ' — ' + run.label : '');
    const facts = $('run-facts');
    facts.replaceChildren();
    const fact = (label, value, id) => {
      const span = document.createElement('span');
      span.textContent = label + ' ';
      const strong = document.createElement('strong');
      if (typeof value === 'string') strong.textContent = value; else strong.appendChild(value);
      if (id) strong.id = id;
      span.appendChild(strong);
      facts.appendChild(span);
    };
    fact('state', stateBadge(run.state), 'run-state');
    fact('generation', run.generation + ' / ' + run.generations, 'generation');
    fact('evaluations', COUNT.format(run.evaluations));
    fact('best', format(run.best), 'run-best');
    fact('rate', run.rate === null ? '–' : format(run.rate, 3) + '/s');
    fact('started', time(run.started));
    fact('last commit', time(run.lastCommit));
    $('stop-button').hidden = run.state !== 'running';

    const lines = [
      {name: 'best so far', color: COLORS[0], className: 'series', points: known.generations.map((g) => [g[0], g[2]])},
      {name: 'batch best', color: COLORS[1], className: 'series', points: known.generations.map((g) => [g[0], g[1]])},
    ];
    if ($('show-islands').checked) {
      for (let k = 0; k < known.islands; k++) {
        lines.push({name: k < 8 ? 'island ' + (k + 1) : null, color: COLORS[(k + 2) % COLORS.length],
          className: 'island', points: known.generations.map((g) => [g[0], g[3][k]])});
      }
    }
    drawChart($('chart'), lines, known.stageStarts || [], 'value');

    const best = $('best-table');
    const head = document.createElement('tr');
    for (const name of ['#', 'value'].concat(known.names)) {
      const th = document.createElement('th');
      th.textContent = name;
      head.appendChild(th);
    }
    best.querySelector('thead').replaceChildren(head);
    const rows = best.querySelector('tbody');
    rows.replaceChildren();
    known.best.forEach((design, i) => {
      const row = document.createElement('tr');
      cell(row, String(i + 1), 'number');
      cell(row, format(design.value, 8), 'number');
      for (const v of design.variables) cell(row, format(v, 8), 'number');
      rows.appendChild(row);
    });

    const settings = $('settings-table').querySelector('tbody');
    settings.replaceChildren();
    for (const [name, value] of Object.entries(known.settings || {})) {
      const row = document.createElement('tr');
      cell(row, name);
      cell(row, value);
      settings.appendChild(row);
    }
    $('command').textContent = known.command ||
      'This run was not made by ./run with equal bounds for every variable; its settings are above.';
  }

  async function stopRun(id) {
    if (!window.confirm('Stop run ' + id + ' after the generation under way? It ends as cancelled, with its files.')) {
      return;
    }
    const body = await api('/api/stop?id=' + id, {method: 'POST'});
    $('stop-note').textContent = body.stopping ? 'asked to stop after the generation under way'
      : (body.error || 'no process runs it now');
  }

  // ---- the chart ----

  function element(name, attributes, parent) {
    const e = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  }

  function niceTicks(low, high, count) {
    const span = high - low;
    if (!(span > 0)) return [low];
    const step0 = span / count;
    const power = Math.pow(10, Math.floor(Math.log10(step0)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= step0);
    const ticks = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push(Number(t.toPrecision(12)));
    return ticks;
  }

  /**
   * Draws lines of [x, y] points; the y-axis is logarithmic when every value is above zero and
   * they span two decades or more. Non-finite values (null) break a line.
   */
  function drawChart(svg, lines, stages, yTitle) {
    const width = 900, height = 420, left = 80, right = 170, top = 16, bottom = 44;
    svg.replaceChildren();
    let xMax = 1, yMin = Infinity, yMax = -Infinity;
    for (const line of lines) {
      for (const [x, y] of line.points) {
        xMax = Math.max(xMax, x);
        if (y !== null && isFinite(y)) { yMin = Math.min(yMin, y); yMax = Math.max(yMax, y); }
      }
    }
    if (!isFinite(yMin)) { yMin = 0; yMax = 1; }
    const log = yMin > 0 && yMax / yMin >= 100;
    const f = log ? Math.log10 : (v) => v;
    let lo = f(yMin), hi = f(yMax);
    if (hi === lo) { hi += log ? 0.5 : Math.max(1e-9, Math.abs(hi) * 0.1 || 1); lo -= log ? 0.5 : (hi - lo) / 2; }
    const pad = (hi - lo) * 0.04;
    lo -= pad; hi += pad;
    const px = (x) => left + (xMax <= 1 ? 0 : (x - 1) / (xMax - 1)) * (width - left - right);
    const py = (y) => top + (hi - f(y)) / (hi - lo) * (height - top - bottom);
    svg.dataset.scale = log ? 'log' : 'linear';

    const yTicks = log ? decadeTicks(lo, hi) : niceTicks(lo, hi, 6);
    for (const t of yTicks) {
      const y = py(t);
      if (y < top - 0.5 || y > height - bottom + 0.5) continue;
      element('line', {x1: left, x2: width - right, y1: y, y2: y, class: 'grid'}, svg);
      element('text', {x: left - 6, y: y + 4, 'text-anchor': 'end'}, svg).textContent = format(t, 3);
    }
    for (const t of niceTicks(1, Math.max(2, xMax), 8)) {
      if (t < 1 || t > xMax) continue;
      const x = px(t);
      element('line', {x1: x, x2: x, y1: height - bottom, y2: height - bottom + 4, class: 'axis'}, svg);
      element('text', {x: x, y: height - bottom + 17, 'text-anchor': 'middle'}, svg).textContent = String(t);
    }
    element('line', {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: 'axis'}, svg);
    element('line', {x1: left, x2: left, y1: top, y2: height - bottom, class: 'axis'}, svg);
    element('text', {x: (left + width - right) / 2, y: height - 6, 'text-anchor': 'middle'}, svg).textContent =
      'generation';
    element('text', {x: 14, y: (top + height - bottom) / 2, 'text-anchor': 'middle',
      transform: 'rotate(-90 14 ' + (top + height - bottom) / 2 + ')'}, svg).textContent =
      yTitle + (log ? ' (log scale)' : '');

    for (const [x, stage] of stages) {
      const sx = px(x - 0.5 < 1 ? 1 : x - 0.5);
      element('line', {x1: sx, x2: sx, y1: top, y2: height - bottom, class: 'stage'}, svg);
      element('text', {x: sx + 3, y: top + 11}, svg).textContent = 'stage ' + stage;
    }

    // Drawn last to first, so that the first line (the best so far) lies on top.
    let legendY = top + 8 + 17 * lines.filter((l) => l.name).length;
    for (const line of [...lines].reverse()) {
      let d = '', pen = false, count = 0;
      for (const [x, y] of line.points) {
        if (y === null || !isFinite(y) || (log && y <= 0)) { pen = false; continue; }
        d += (pen ? 'L' : 'M') + px(x).toFixed(1) + ' ' + py(y).toFixed(1);
        pen = true;
        count++;
      }
      const path = element('path', {d: d || 'M0 0', class: line.className, stroke: line.color}, svg);
      path.dataset.points = count;
      path.dataset.name = line.name || '';
      if (line.name) {
        legendY -= 17;
        element('line', {x1: width - right + 12, x2: width - right + 32, y1: legendY, y2: legendY,
          stroke: line.color, 'stroke-width': 2}, svg);
        element('text', {x: width - right + 38, y: legendY + 4}, svg).textContent = line.name;
      }
    }
  }

  function decadeTicks(lo, hi) {
    const ticks = [];
    for (let p = Math.floor(lo); p <= Math.ceil(hi); p++) ticks.push(Math.pow(10, p));
    return ticks;
  }

  // ---- views and polling ----

  function route() {
    const match = /^#run\/(\d+)$/.exec(location.hash);
    view = match ? {kind: 'run', id: Number(match[1])} : {kind: 'runs'};
    $('runs-view').hidden = view.kind !== 'runs';
    $('run-view').hidden = view.kind !== 'run';
    $('stop-note').textContent = '';
    shownRuns = shownRun = null;
    poll();
  }

  async function poll() {
    clearTimeout(timer);
    // A page out of sight asks nothing; it asks again as soon as it is shown.
    if (document.hidden) return;
    try {
      if (view.kind === 'runs') {
        await pollRuns();
      } else {
        await pollSeries(view.id);
        renderRun(view.id);
      }
      $('live').classList.toggle('stale', gone !== null);
      $('live').textContent = gone ? 'not live' : 'live';
    } catch (e) {
      $('live').classList.add('stale');
      $('live').textContent = 'no answer from the server';
    }
    timer = setTimeout(poll, POLL_MS);
  }

  $('stop-button').addEventListener('click', () => stopRun(view.id));
  $('show-islands').addEventListener('change', () => renderRun(view.id));
  window.addEventListener('hashchange', route);
  document.addEventListener('visibilitychange', poll);
  route();
}());
