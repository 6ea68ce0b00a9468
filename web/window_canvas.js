// The main window drawn on a canvas: the background art, and over it the controls the
// window object places, shows, fills and lights through its host. It draws what it was
// told and decides nothing. The backing store follows the screen's pixel density, so
// texts stay sharp; the pictures are scaled without smoothing, as pixel art.
'use strict';

const KorvaneControls = Object.freeze({
  VersionText: 1000, UsbLamp: 1001, ChargerLamp: 1002, MessageLine: 1003, LinkGroup: 1004,
  SelectLabel: 1005, ProgressText: 1006, LampGroup: 1007, SendLabel: 1008,
});

class KorvaneWindowCanvas {
  constructor(canvas, pictures) {
    this.canvas = canvas;
    this.pictures = pictures;  // background, lampLit, lampUnlit, labelSelect, labelSend
    this.width = 600;
    this.height = 450;
    this.controls = new Map();
    this.history = new Map();  // every text each control was given, and when: for tests and benchmarks
    this.frame = 0;
    // The template's starting state: the groups only mark areas and never show.
    for (const id of Object.values(KorvaneControls)) {
      const group = id === KorvaneControls.LinkGroup || id === KorvaneControls.LampGroup;
      this.controls.set(id, { x: 0, y: 0, width: 0, height: 0, visible: !group, text: '', lit: false });
    }
    this.controls.get(KorvaneControls.MessageLine).text = '静态';
  }

  control(id) { return this.controls.get(id); }

  move(id, x, y, width, height) { Object.assign(this.control(id) || {}, { x, y, width, height }); this.schedule(); }
  show(id, visible) { const c = this.control(id); if (c) c.visible = visible; this.schedule(); }
  setLamp(id, lit) { const c = this.control(id); if (c) c.lit = lit; this.schedule(); }
  setText(id, text) {
    const c = this.control(id);
    if (!c) return;
    c.text = text;
    if (!this.history.has(id)) this.history.set(id, []);
    const h = this.history.get(id);
    if (h.length === 0 || h[h.length - 1].text !== text) h.push({ text, at: performance.now() });
    this.schedule();
  }

  schedule() {
    if (this.frame !== 0) return;
    this.frame = requestAnimationFrame(() => { this.frame = 0; this.draw(); });
  }

  draw() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.round(this.width * ratio);
    const h = Math.round(this.height * ratio);
    if (this.canvas.width !== w || this.canvas.height !== h) {
      this.canvas.width = w;
      this.canvas.height = h;
    }
    const g = this.canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.imageSmoothingEnabled = false;
    g.drawImage(this.pictures.background, 0, 0, this.width, this.height);
    for (const [id, c] of this.controls) {
      if (!c.visible) continue;
      switch (id) {
        case KorvaneControls.UsbLamp:
        case KorvaneControls.ChargerLamp:
          this.picture(g, c.lit ? this.pictures.lampLit : this.pictures.lampUnlit, c);
          break;
        case KorvaneControls.SelectLabel:
          this.picture(g, this.pictures.labelSelect, c);
          break;
        case KorvaneControls.SendLabel:
          this.picture(g, this.pictures.labelSend, c);
          break;
        case KorvaneControls.VersionText:
        case KorvaneControls.ProgressText:
          this.text(g, c, 'center');
          break;
        case KorvaneControls.MessageLine:
          this.text(g, c, 'left');
          break;
        default:
          break;
      }
    }
  }

  // A picture at the control's corner in its own size, cut to the control, as a static
  // picture control shows it.
  picture(g, image, c) {
    const w = Math.min(image.width, c.width);
    const h = Math.min(image.height, c.height);
    g.drawImage(image, 0, 0, w, h, c.x, c.y, w, h);
  }

  // White on the black insides of the art's boxes, wrapped at word breaks within the
  // control's width, and cut at its bottom edge.
  text(g, c, align) {
    if (c.text === '') return;
    g.save();
    g.beginPath();
    g.rect(c.x, c.y, c.width, c.height);
    g.clip();
    g.font = '12px "DejaVu Sans Condensed", "DejaVu Sans", Arial, sans-serif';
    g.fillStyle = '#ffffff';
    g.textBaseline = 'top';
    g.textAlign = align;
    const x = align === 'center' ? c.x + c.width / 2 : c.x;
    let y = c.y;
    for (const line of this.wrap(g, c.text, c.width)) {
      g.fillText(line, x, y);
      y += 14;
    }
    g.restore();
  }

  wrap(g, text, width) {
    const lines = [];
    for (const paragraph of text.split('\n')) {
      let line = '';
      for (const word of paragraph.split(/(?<= )/)) {
        if (line !== '' && g.measureText(line + word).width > width) {
          lines.push(line.trimEnd());
          line = word.trimStart();
        } else {
          line += word;
        }
      }
      lines.push(line);
    }
    return lines;
  }
}
