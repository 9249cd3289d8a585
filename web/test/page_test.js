'use strict';
// The page in headless Chromium (Debian's, through playwright-core), against
// the native build of the same tree:
//   - frames at a table of places (?scene=K&tick=T), read from the canvas,
//     equal vyrtool frame's;
//   - the whole show's frame digest, and its sound, equal vyrtool capture's;
//   - after a click, for 10 s every frame shown is the pass being heard (±1),
//     no pass is skipped twice in a row, no underrun, and there is sound;
//   - a seek by key (while paused) shows vyrtool frame's picture of the place
//     the overlay names; Escape ends the show with its exit report;
//   - a browser without AudioWorklet is told so plainly.
// Environment: VYR_SITE (the site's folder), VYR_NATIVE (the native build
// folder with vyrtool, vyr.dat and system.xm), VYR_OUT (where the stills and
// the figures go), VYR_CHROMIUM (default: chromium on PATH).
const {chromium} = require('playwright-core');
const {execFileSync, spawn} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {readPng} = require('./png.js');
const {serve} = require('./serve.js');

const site = process.env.VYR_SITE;
const native = process.env.VYR_NATIVE;
const out = process.env.VYR_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'vyr-page-'));
if (!site || !native) {
  console.error('page_test.js: set VYR_SITE and VYR_NATIVE');
  process.exit(2);
}
const vyrtool = path.join(native, 'vyrtool');
fs.mkdirSync(out, {recursive: true});
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vyr-page-test-'));

function whichChromium() {
  if (process.env.VYR_CHROMIUM) return process.env.VYR_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH (scripts/deps.sh web installs it)');
}

const failures = [];
const figures = {};
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// vyrtool frame's picture of a place, as RGBA.
function nativeFrame(scene, tick) {
  const file = path.join(work, `frame-${scene}-${tick}.png`);
  execFileSync(vyrtool, ['frame', String(tick), '--scene', String(scene), '-o', file, '--data', native],
               {stdio: ['ignore', 'ignore', 'inherit']});
  return readPng(fs.readFileSync(file));
}

// The band's lines of a 640 x 480 picture against the canvas's 640 x 360.
function differingPixels(canvas, picture, top) {
  let differ = 0;
  for (let i = 0; i < 640 * 360; ++i) {
    const at = (top * 640 + i) * 4;
    if (canvas[i * 4] !== picture.rgba[at] || canvas[i * 4 + 1] !== picture.rgba[at + 1] ||
        canvas[i * 4 + 2] !== picture.rgba[at + 2]) ++differ;
  }
  return differ;
}

const readCanvas = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
});

const ready = (page) => page.waitForFunction(
  () => window.vyrPage && ['ready', 'failed'].includes(window.vyrPage.state), null, {timeout: 60000});

// The data chunk of a WAV file.
function wavData(bytes) {
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4), length = bytes.readUInt32LE(at + 4);
    if (id === 'data') return bytes.subarray(at + 8, at + 8 + length);
    at += 8 + length + (length & 1);
  }
  throw new Error('no data chunk in the WAV file');
}

async function main() {
  // The native run of the whole show, while the browser starts.
  const wav = path.join(work, 'show.wav');
  const capture = spawn(vyrtool, ['capture', '--digest', '--wav', wav, '--data', native],
                        {stdio: ['ignore', 'pipe', 'ignore']});
  let captureText = '';
  capture.stdout.on('data', (d) => { captureText += d; });
  const captured = new Promise((resolve) => capture.on('close', resolve));

  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--autoplay-policy=no-user-gesture-required', '--js-flags=--expose-gc', '--enable-precise-memory-info'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox of its own
  const browser = await chromium.launch({executablePath: whichChromium(), args, headless: true});
  // The page's Content-Security-Policy forbids evaluating strings, which the
  // waits of playwright do inside the page.
  const context = await browser.newContext({viewport: {width: 1280, height: 748}, bypassCSP: true});
  const open = async (query = '') => {
    const page = await context.newPage();
    page.on('pageerror', (e) => check(false, `no error on the page (${e.message})`));
    await page.goto(base + query);
    await ready(page);
    return page;
  };

  try {
    // Frames at a table of places, before the click: the start screen is drawn
    // over the picture, which the canvas holds alone.
    const places = [[1, 100], [2, 200], [3, 150], [4, 300], [5, 300], [6, 200], [7, 100], [8, 500]];
    for (const [scene, tick] of places) {
      const page = await open(`?scene=${scene}&tick=${tick}`);
      const state = await page.evaluate(() => [vyrPage.state, vyrPage.place, vyrPage.module._vyr_picture_top(1)]);
      const differ = differingPixels(await readCanvas(page), nativeFrame(scene, tick), state[2]);
      check(state[0] === 'ready' && state[1].scene === scene && state[1].tick === tick && differ === 0,
            `?scene=${scene}&tick=${tick}: the canvas is vyrtool frame's picture (${differ} pixels differ)`);
      if (scene === 5) await page.screenshot({path: path.join(out, 'start-screen.png')});
      await page.close();
    }

    // The whole show, pass after pass as the page runs them, without waiting
    // for the sound: its frames' digest, its samples and each scene's worst pass.
    {
      const page = await open();
      const run = await page.evaluate(async () => {
        const M = vyrPage.module;
        const times = {};
        const pieces = [];
        let frames = 0;
        M._vyr_digest_reset();
        const heapBefore = M.HEAPU8.length;
        for (let done = false; !done;) {
          for (let i = 0; i < 300 && !done; ++i) {
            done = M._vyr_pass() === 1;
            M._vyr_digest_frame();
            const scene = M._vyr_scene();
            (times[scene] = times[scene] || []).push(M._vyr_pass_ms());
            pieces.push(new Uint8Array(M.HEAPU8.buffer, M._vyr_audio(), M._vyr_audio_frames() * 4).slice());
            ++frames;
          }
          await new Promise((r) => setTimeout(r, 0));
        }
        const all = new Uint8Array(pieces.reduce((s, p) => s + p.length, 0));
        let at = 0;
        for (const p of pieces) { all.set(p, at); at += p.length; }
        const hash = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', all)))
          .map((b) => b.toString(16).padStart(2, '0')).join('');
        // Each scene's worst pass, and the 99th and 50th percentiles (the first
        // passes run while the browser still compiles the code at its best).
        const worst = {};
        for (const [scene, list] of Object.entries(times)) {
          list.sort((a, b) => a - b);
          const at = (q) => list[Math.min(list.length - 1, Math.floor(q * list.length))];
          worst[scene] = {worst: list[list.length - 1], p99: at(0.99), median: at(0.5)};
        }
        return {digest: M.UTF8ToString(M._vyr_digest()), frames, worst, sound: hash, bytes: all.length,
                heapBefore, heapAfter: M.HEAPU8.length};
      });
      const code = await captured;
      const nativeDigest = (captureText.match(/^digest ([0-9a-f]{16})$/m) || [])[1];
      const nativeFrames = (captureText.match(/^frames (\d+)/m) || [])[1];
      check(code === 0 && nativeDigest === run.digest && Number(nativeFrames) === run.frames,
            `the whole show's digest in the browser ${run.digest} (${run.frames} frames) is the native build's ` +
            `${nativeDigest} (${nativeFrames} frames)`);
      const samples = wavData(fs.readFileSync(wav));
      const nativeSound = crypto.createHash('sha256').update(samples).digest('hex');
      check(nativeSound === run.sound && samples.length === run.bytes,
            `the show's sound in the browser (${run.bytes} bytes, sha256 ${run.sound.slice(0, 16)}) is ` +
            `vyrtool capture --wav's (${samples.length} bytes, ${nativeSound.slice(0, 16)})`);
      figures.digest = run.digest;
      figures.frames = run.frames;
      figures.soundSha256 = run.sound;
      figures.passMs = run.worst;
      figures.heap = {before: run.heapBefore, after: run.heapAfter};
      await page.close();
    }

    // Memory over two loops of the show (?loop=1, as vyr --loop): the wasm
    // heap stays as large as it was after the first, and the page's own heap
    // is measured after a collection.
    {
      const page = await open('?loop=1');
      const sizes = await page.evaluate(async () => {
        const M = vyrPage.module;
        const measure = () => {
          window.gc();
          return {wasm: M.HEAPU8.length, js: performance.memory.usedJSHeapSize};
        };
        const at = [measure()];
        for (let loop = 0; loop < 2; ++loop) {
          let last = false;
          while (!last) {
            for (let i = 0; i < 300 && !last; ++i) {
              M._vyr_pass();
              last = M._vyr_scene() === 8 && M._vyr_tick() === 600;
            }
            await new Promise((r) => setTimeout(r, 0));
          }
          at.push(measure());
        }
        return at;
      });
      check(sizes[2].wasm === sizes[1].wasm && sizes[2].js < sizes[1].js + 4e6,
            `memory flat over two loops: wasm heap ${sizes.map((m) => m.wasm).join(', ')} bytes, ` +
            `page heap ${sizes.map((m) => m.js).join(', ')} bytes (start, first loop, second)`);
      figures.memory = sizes;
      await page.close();
    }

    // Playing: the click, then 10 s of refreshes.
    {
      const page = await open();
      await page.click('#start');
      await page.waitForFunction(() => vyrPage.state === 'playing' && vyrPage.clickToPicture !== null, null,
                                 {timeout: 10000});
      figures.clickToPictureMs = await page.evaluate(() => vyrPage.clickToPicture);
      check(figures.clickToPictureMs < 1000, `the first picture ${figures.clickToPictureMs.toFixed(0)} ms after the click`);
      await page.waitForFunction(() => vyrPage.worklet !== null, null, {timeout: 10000});
      const before = await page.evaluate(() => { vyrPage.record = true; return vyrPage.worklet.underruns; });
      await page.waitForTimeout(10000);
      const run = await page.evaluate(() => {
        vyrPage.record = false;
        return {shown: vyrPage.shown, reports: vyrPage.reports, timeline: vyrPage.timeline};
      });
      const shown = run.shown;
      let off = 0, skips = 0, twice = 0, previousSkip = false, worstOff = 0;
      for (let i = 0; i < shown.length; ++i) {
        const d = Math.abs(shown[i].index - shown[i].heard);
        worstOff = Math.max(worstOff, d);
        if (d > 1) ++off;
        if (i > 0) {
          const skip = shown[i].index - shown[i - 1].index >= 2;
          if (skip) ++skips;
          if (skip && previousSkip) ++twice;
          previousSkip = skip;
        }
      }
      const last = run.reports[run.reports.length - 1];
      const underruns = last ? last.underruns - before : -1;
      // The worklet's own word for what it played: at its render frame, the pass
      // whose samples the page placed there.
      const misplaced = run.reports.filter((r) => r.index >= 0 &&
                                           r.index !== Math.floor((r.frame + 127 - run.timeline) / 735) &&
                                           r.index !== Math.floor((r.frame - run.timeline) / 735)).length;
      const quiet = run.reports.filter((r) => r.rms === 0).length;
      const seconds = shown.length / 60;
      check(shown.length >= 500, `${shown.length} refreshes recorded in 10 s`);
      check(off === 0, `every frame shown is the pass heard (±1): ${off} of ${shown.length} are not (worst ${worstOff})`);
      check(twice === 0, `no pass skipped twice in a row (${skips} single skips, ${twice} double)`);
      check(underruns === 0, `no underrun (${underruns})`);
      check(misplaced === 0, `the worklet played each pass where the page placed it (${misplaced} reports not)`);
      check(run.reports.length > 0 && quiet === 0,
            `sound present (${run.reports.length - quiet} of ${run.reports.length} reports with sound)`);
      figures.sync = {refreshes: shown.length, seconds, worstOff, skips, doubleSkips: twice, underruns};
      await page.screenshot({path: path.join(out, 'playing.png')});

      // The volume keys: the page's gain follows, and the browser keeps the volume.
      await page.keyboard.press('Minus');
      await page.keyboard.press('Minus');
      const volume = await page.evaluate(() => [localStorage.getItem('vyr.volume'), vyrPage.module._vyr_volume()]);
      check(volume[0] === '80' && volume[1] === 80, `two − keys: volume ${volume[1]} %, kept as ${volume[0]}`);
      {
        const again = await open();
        const kept = await again.evaluate(() => vyrPage.module._vyr_volume());
        check(kept === 80, `a new page starts at the kept volume (${kept} %)`);
        await again.evaluate(() => localStorage.removeItem('vyr.volume'));
        await again.close();
        await page.bringToFront();  // a tab in the background has no refreshes
      }

      // Tab's overlay, a pause, a bar forward: the picture is vyrtool frame's of
      // the place the overlay names.
      // The canvas against vyrtool frame at the place Tab's overlay names.
      const shownIsNamed = async (what) => {
        const named = await page.evaluate(() => document.getElementById('overlay').textContent);
        const [, scene, tick] = named.match(/SCENE (\d+)\s+TICK (\d+)/).map(Number);
        const top = await page.evaluate(() => vyrPage.module._vyr_picture_top(1));
        const differ = differingPixels(await readCanvas(page), nativeFrame(scene, tick), top);
        check(differ === 0, `${what} the picture is vyrtool frame's at scene ${scene} tick ${tick} ` +
                            `(${differ} pixels differ)`);
        return {scene, tick};
      };
      await page.keyboard.press('Tab');
      await page.waitForFunction(() => /SCENE \d+\s+TICK \d+/.test(document.getElementById('overlay').textContent));
      const heard = await page.evaluate(() => vyrPage.place);
      await page.keyboard.press('Space');
      await page.waitForFunction(() => vyrPage.state === 'paused');
      const stopped = await shownIsNamed('paused,');
      const behind = (stopped.scene - heard.scene) * 10000 + stopped.tick - heard.tick;
      check(behind >= 0 && behind <= 6, `the pause stops at the picture heard (${behind} frames after the one ` +
                                        'shown as Space went down)');
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction((t) => !document.getElementById('overlay').textContent.includes(`TICK ${t}\n`),
                                 stopped.tick);
      const moved = await shownIsNamed('after a bar forward');
      await page.screenshot({path: path.join(out, 'paused-overlay.png')});
      // Space again plays on from there; Escape then ends the playing show.
      await page.keyboard.press('Space');
      await page.waitForFunction((m) => vyrPage.state === 'playing' && vyrPage.place &&
                                   (vyrPage.place.scene > m.scene || vyrPage.place.tick > m.tick + 30), moved);
      check(true, 'Space plays on from the paused place');
      figures.restarts = await page.evaluate(() => vyrPage.restarts);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => vyrPage.state === 'ended');
      const report = await page.evaluate(() => document.getElementById('report').textContent);
      check(/vyr - tamsel final release/.test(report) && /average:[0-9.]+ fps/.test(report),
            'Escape ends the show with its exit report');
      await page.screenshot({path: path.join(out, 'report.png')});
      await page.close();
    }

    // A browser without the AudioWorklet is told so, and nothing starts.
    {
      const page = await context.newPage();
      await page.addInitScript(() => { delete window.AudioWorkletNode; });
      await page.goto(base);
      await ready(page);
      const said = await page.evaluate(() => [vyrPage.state, document.getElementById('status').textContent]);
      check(said[0] === 'failed' && /lacks AudioWorklet/.test(said[1]), `without AudioWorklet: "${said[1]}"`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  const sizes = {wasm: fs.statSync(path.join(site, 'vyr.wasm')).size,
                 wasmGzip: require('zlib').gzipSync(fs.readFileSync(path.join(site, 'vyr.wasm')), {level: 9}).length};
  figures.sizes = sizes;
  check(sizes.wasm <= 1.5e6 && sizes.wasmGzip <= 600e3, `vyr.wasm ${sizes.wasm} bytes, ${sizes.wasmGzip} gzipped`);
  fs.writeFileSync(path.join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(`figures and stills in ${out}`);
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
