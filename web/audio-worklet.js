// The page's sound output. Each pass's samples come tagged with the frame of
// the audio clock at which they are to be played (pass k at start + 735 k),
// so what is heard at a frame is known exactly. A frame of the running
// timeline without its samples is an underrun (silence, counted).
class VyrOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];      // {frame, index, samples: Int16Array}, in order
    this.from = Infinity;  // the timeline's first frame; Infinity while stopped
    this.underruns = 0;    // render quanta with a missing sample
    this.energy = 0;       // sum of squares since the last report
    this.frames = 0;
    this.lastReport = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.type === 'chunk') this.chunks.push(m);
      else if (m.type === 'play') { this.chunks = []; this.from = m.frame; }
      else if (m.type === 'stop') { this.chunks = []; this.from = Infinity; }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    const n = left.length;
    let missing = false, index = -1;
    for (let i = 0; i < n; ++i) {
      const frame = currentFrame + i;
      while (this.chunks.length && frame >= this.chunks[0].frame + this.chunks[0].samples.length / 2) this.chunks.shift();
      const c = this.chunks[0];
      if (c && frame >= c.frame) {
        const j = (frame - c.frame) * 2;
        left[i] = c.samples[j] / 32768;
        right[i] = c.samples[j + 1] / 32768;
        this.energy += left[i] * left[i] + right[i] * right[i];
        index = c.index;
      } else {
        left[i] = right[i] = 0;
        if (frame >= this.from) missing = true;
      }
    }
    if (missing) ++this.underruns;
    this.frames += n;
    if (currentFrame - this.lastReport >= 4410) {
      this.lastReport = currentFrame;
      this.port.postMessage({type: 'report', frame: currentFrame, index, underruns: this.underruns,
                             rms: Math.sqrt(this.energy / Math.max(1, this.frames * 2))});
      this.energy = 0;
      this.frames = 0;
    }
    return true;
  }
}
registerProcessor('vyr-output', VyrOutput);
