'use strict';
// The page: loads the show, starts it on a click or key (browsers allow sound
// only after one), and plays it: each pass of the show (one 60 Hz tick and
// 735 samples of music) is run when the sound needs it, its samples queued
// on the AudioWorklet at a known frame of the audio clock, and at each
// refresh the picture shown is that of the pass being heard then
// (AudioContext.getOutputTimestamp). window.vyrPage is for the tests.
(() => {
  const Rate = 44100, FramesPerPass = 735;
  const Lead = 0.1 * Rate;       // samples queued ahead of the render clock
  const StartDelay = 0.05 * Rate;
  const Ring = 24;               // pictures kept: the lead and the output latency, with room
  const VolumeKey = 'vyr.volume';

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), screen = canvas.getContext('2d', {alpha: false});
  const status = $('status'), start = $('start'), go = $('go'), overlay = $('overlay'), report = $('report');

  const page = window.vyrPage = {
    state: 'loading',  // loading, ready, playing, paused, ended, failed
    place: null,       // {scene, tick} of the picture shown
    shown: [],         // per refresh while playing: {index, heard, scene, tick}
    worklet: null,     // the worklet's last report
    reports: [],
    console: '',
    passTimes: {},     // per scene: the worst pass, ms
    clickToPicture: null,
    module: null,
    record: false,
    restarts: 0,       // times the sound started again after the page fell behind
  };

  function problem(text) {
    page.state = 'failed';
    status.textContent = text;
    status.classList.add('problem');
    go.hidden = true;
  }

  // What the page cannot do without: WebAssembly with its exceptions, and the
  // AudioWorklet (which browsers give only to pages from https or 127.0.0.1).
  function missingCapabilities() {
    const missing = [];
    // A module whose one function is an empty try block.
    const eh = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 7, 1, 5, 0, 6, 64, 11, 11]);
    if (typeof WebAssembly !== 'object') missing.push('WebAssembly');
    else if (!WebAssembly.validate(eh)) missing.push('WebAssembly exceptions');
    const Context = window.AudioContext;
    if (!Context || !window.AudioWorkletNode || !('audioWorklet' in Context.prototype)) {
      missing.push(window.isSecureContext ? 'AudioWorklet'
                                          : 'AudioWorklet (given only to pages from https:// or 127.0.0.1)');
    }
    return missing;
  }

  // ?scene=5&tick=300: the show opens at that moment, as vyrtool frame draws it;
  // mblur=1 is the show's motion blur, loop=1 plays it again after its end.
  function placeAsked() {
    const q = new URLSearchParams(location.search);
    const whole = (name, low, high, otherwise) => {
      const v = q.get(name);
      if (v === null || !/^\d{1,6}$/.test(v)) return otherwise;
      return Math.min(high, Math.max(low, Number(v)));
    };
    return {scene: whole('scene', 1, 8, 1), tick: whole('tick', 0, 100000, 0), mblur: q.get('mblur') === '1',
            loop: q.get('loop') === '1'};
  }

  async function fetchAll(names) {
    const sizes = {'vyr.wasm': 1.3e6, 'vyr.dat': 1.5e6, 'system.xm': 0.3e6};
    const got = {};
    let expected = names.reduce((s, n) => s + sizes[n], 0);
    const show = () => {
      const done = Object.values(got).reduce((s, g) => s + g, 0);
      status.textContent = `Loading the show: ${(done / 1e6).toFixed(1)} of about ${(expected / 1e6).toFixed(1)} MB`;
    };
    const one = async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const length = Number(response.headers.get('Content-Length')) || 0;
      if (length) expected += length - sizes[name];
      const reader = response.body.getReader();
      const parts = [];
      got[name] = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        parts.push(value);
        got[name] += value.length;
        show();
      }
      const bytes = new Uint8Array(got[name]);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      return bytes;
    };
    const files = await Promise.all(names.map(one));
    return Object.fromEntries(names.map((n, i) => [n, files[i]]));
  }

  let M = null, ended = false;
  const place = placeAsked();

  async function load() {
    const missing = missingCapabilities();
    if (missing.length) {
      problem(`This browser cannot play vyr: it lacks ${missing.join(' and ')}. ` +
              'Any current Chromium-based browser (Chrome, Edge) has them.');
      return;
    }
    let files;
    try {
      files = await fetchAll(['vyr.wasm', 'vyr.dat', 'system.xm']);
    } catch (e) {
      problem(`The show could not be loaded: ${e.message}`);
      return;
    }
    status.textContent = 'Starting…';
    M = page.module = await VyrModule({
      wasmBinary: files['vyr.wasm'],
      print: (line) => { page.console += line + '\n'; },
      printErr: (line) => { page.console += line + '\n'; console.log(line); },
    });
    M.FS.writeFile('/vyr.dat', files['vyr.dat']);
    M.FS.writeFile('/system.xm', files['system.xm']);
    M.FS.chdir('/');
    const saved = Number(localStorage.getItem(VolumeKey));
    if (localStorage.getItem(VolumeKey) !== null && saved >= 0 && saved <= 100) M._vyr_set_volume(saved);
    if (M._vyr_start(place.scene, place.tick, place.mblur ? 1 : 0, place.loop ? 1 : 0) !== 0) {
      problem('The show did not start.');
      return;
    }
    if (place.scene !== 1 || place.tick !== 0) drawCard();
    page.state = 'ready';
    status.textContent = place.scene !== 1 || place.tick !== 0
      ? `Scene ${place.scene}, tick ${place.tick}` : 'About 3 min 22 s, with its music.';
    go.hidden = false;
    start.focus();
  }

  // The picture on the card now, and its place.
  function drawCard() {
    const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, M._vyr_picture(1), 640 * 360 * 4);
    screen.putImageData(new ImageData(pixels, 640, 360), 0, 0);
    page.place = {scene: M._vyr_scene(), tick: M._vyr_tick()};
    showOverlay(M.UTF8ToString(M._vyr_overlay()));
  }

  function showOverlay(text) {
    overlay.hidden = text === '';
    if (overlay.textContent !== text) overlay.textContent = text;
  }

  // The picture fills the window with its 16:9 shape kept.
  function fit() {
    const stage = $('stage');
    const w = stage.clientWidth, h = stage.clientHeight;
    const scale = Math.min(w / 640, h / 360);
    canvas.style.width = `${Math.floor(640 * scale)}px`;
    canvas.style.height = `${Math.floor(360 * scale)}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  function toggleScaling() {
    canvas.classList.toggle('smooth');
    $('scaling').textContent = canvas.classList.contains('smooth') ? 'Sharp' : 'Smooth';
  }
  $('fullscreen').addEventListener('click', (e) => { e.stopPropagation(); toggleFullscreen(); });
  $('scaling').addEventListener('click', (e) => { e.stopPropagation(); toggleScaling(); });

  // The sound: an AudioContext at the show's rate, the worklet, the volume.
  let context = null, output = null, gain = null;
  let timeline = 0;   // the audio frame at which pass 0 of this run of passes plays
  let produced = 0;   // passes run since then
  const ring = new Map();

  async function startSound() {
    context = new AudioContext({sampleRate: Rate, latencyHint: 'interactive'});
    await context.audioWorklet.addModule('audio-worklet.js');
    output = new AudioWorkletNode(context, 'vyr-output', {numberOfInputs: 0, outputChannelCount: [2]});
    gain = context.createGain();
    output.connect(gain).connect(context.destination);
    output.port.onmessage = (e) => {
      page.worklet = e.data;
      if (page.record) page.reports.push(e.data);
    };
    applyVolume();
    await context.resume();
  }

  function applyVolume() {
    const volume = M._vyr_volume(), muted = M._vyr_muted() === 1;
    if (gain) gain.gain.value = muted ? 0 : volume / 100;
    localStorage.setItem(VolumeKey, String(volume));
  }

  // From now on, pass 0 (the next one run) is heard a little later.
  function restartTimeline() {
    ring.clear();
    produced = 0;
    timeline = Math.ceil(context.currentTime * Rate + StartDelay);
    page.timeline = timeline;
    output.port.postMessage({type: 'play', frame: timeline});
  }

  function runPass() {
    const done = M._vyr_pass() === 1;
    const ms = M._vyr_pass_ms();
    const scene = M._vyr_scene(), tick = M._vyr_tick();
    page.passTimes[scene] = Math.max(page.passTimes[scene] || 0, ms);
    const samples = new Int16Array(M.HEAP16.buffer, M._vyr_audio(), M._vyr_audio_frames() * 2).slice();
    output.port.postMessage({type: 'chunk', frame: timeline + produced * FramesPerPass, index: produced, samples},
                            [samples.buffer]);
    let entry = ring.get(produced - Ring);
    ring.delete(produced - Ring);
    if (!entry) entry = {pixels: new Uint8ClampedArray(640 * 360 * 4)};
    entry.pixels.set(new Uint8Array(M.HEAPU8.buffer, M._vyr_picture(1), 640 * 360 * 4));
    entry.scene = scene;
    entry.tick = tick;
    entry.overlay = M.UTF8ToString(M._vyr_overlay());
    entry.done = done;
    ring.set(produced, entry);
    ++produced;
    return done;
  }

  let lastShown = -1, clickedAt = 0, finishing = false;
  function refresh(now) {
    if (ended) return;
    requestAnimationFrame(refresh);
    if (page.state !== 'playing') return;
    // The sample heard at the next refresh, which shows what is drawn now.
    const ts = context.getOutputTimestamp();
    const heard = (ts.contextTime + (now + 1000 / 60 - ts.performanceTime) / 1000) * Rate;
    const needed = context.currentTime * Rate + Lead;
    // Far behind (the tab was hidden, and the browser gave it no refreshes):
    // the show goes on from where it stood rather than racing to catch up.
    if (!finishing && timeline + produced * FramesPerPass < needed - Rate / 4) {
      ++page.restarts;
      restartTimeline();
      return;
    }
    // The pass that ends the show is the last one run; the page ends when it is heard.
    while (timeline + produced * FramesPerPass < needed && !finishing) finishing = runPass();
    const index = Math.floor((heard - timeline) / FramesPerPass);
    const entry = ring.get(Math.min(index, produced - 1));
    if (entry && index >= 0 && index !== lastShown) {
      screen.putImageData(new ImageData(entry.pixels, 640, 360), 0, 0);
      M._vyr_picture_shown();
      showOverlay(entry.overlay);
      page.place = {scene: entry.scene, tick: entry.tick};
      lastShown = index;
      if (page.clickToPicture === null) page.clickToPicture = performance.now() - clickedAt;
    }
    if (page.record) page.shown.push({index: Math.min(index, produced - 1), heard: index, scene: page.place && page.place.scene,
                                      tick: page.place && page.place.tick});
    if (entry && entry.done && index >= produced - 1) end();
  }

  function end() {
    if (ended) return;
    ended = true;
    page.state = 'ended';
    if (output) output.port.postMessage({type: 'stop'});
    M._vyr_end();
    report.textContent = page.console.replace(/^[\s\S]*?(\n vyr - tamsel)/, '$1').replace(/^\n+/, '');
    report.hidden = false;
    overlay.hidden = true;
    if (context) setTimeout(() => context.close(), 200);
  }

  async function begin() {
    if (page.state !== 'ready') return;
    page.state = 'starting';
    clickedAt = performance.now();
    start.hidden = true;
    try {
      await startSound();
    } catch (e) {
      problem(`The sound could not start: ${e.message}`);
      start.hidden = false;
      return;
    }
    restartTimeline();
    page.state = 'playing';
    requestAnimationFrame(refresh);
  }

  // After a player's key the passes already queued are of the old place: the
  // sound and the pictures start again from where the show stands now. A
  // pause stops at the picture heard, which the passes ran ahead of.
  function served(wasPaused) {
    const answer = M._vyr_serve_keys();
    const paused = (answer & 1) !== 0, seeked = (answer & 2) !== 0;
    applyVolume();
    if (paused && !wasPaused) {
      page.state = 'paused';
      output.port.postMessage({type: 'stop'});
      if (page.place) M._vyr_seek(page.place.scene, page.place.tick);
      drawCard();
    } else if (paused) {
      if (seeked) {
        M._vyr_draw();
        drawCard();
      }
    } else if (wasPaused || seeked) {
      page.state = 'playing';
      restartTimeline();
    }
  }

  start.addEventListener('click', begin);
  document.addEventListener('keydown', (e) => {
    if (page.state === 'ready') {
      e.preventDefault();
      begin();
      return;
    }
    if (page.state !== 'playing' && page.state !== 'paused') return;
    if (e.code === 'KeyF' && !e.ctrlKey && !e.altKey) { toggleFullscreen(); return; }
    if (e.code === 'KeyN' && !e.ctrlKey && !e.altKey) { toggleScaling(); return; }
    const taken = M.ccall('vyr_key', 'number', ['string', 'number', 'number', 'number', 'number', 'number'],
                          [e.code, 1, e.repeat ? 1 : 0, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0]);
    if (!taken) return;
    e.preventDefault();
    if (e.code === 'Escape') {
      // The next pass sees it held and ends; paused, there is none to come.
      if (page.state === 'paused' && M._vyr_pass() === 1) end();
      return;
    }
    if (e.code === 'Tab') return;
    served(M._vyr_paused() === 1);
  });
  document.addEventListener('keyup', (e) => {
    if (!M || (page.state !== 'playing' && page.state !== 'paused')) return;
    M.ccall('vyr_key', 'number', ['string', 'number', 'number', 'number', 'number', 'number'],
            [e.code, 0, 0, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0]);
  });

  load().catch((e) => problem(`The show could not start: ${e.message}`));
})();
