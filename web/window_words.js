// The window in words, for screen readers: a canvas shows nothing to them, so the parts
// of the module's typed view are written into the canvas's fallback content, which the
// browser offers in their place (what each lamp says, the version, the message line, the
// action area's label or the progress text, the support link), and the line the module picks is
// announced as it changes. The action area and the link are buttons there: pressing one
// does what a click on its area does. Nothing is decided here.
'use strict';

class KorvaneWindowWords {
  // `root`: the canvas's fallback content, with an element per part ([data-part]);
  // `status`: a polite live region.
  constructor(root, status) {
    this.status = status;
    this.parts = {};
    for (const element of root.querySelectorAll('[data-part]')) this.parts[element.dataset.part] = element;
  }

  // The buttons a person can press, and the part each one stands for.
  get action() { return this.parts.action; }
  get link() { return this.parts.link; }

  place(layout) {
    this.write('link', layout.linkWords);
  }

  show(view) {
    this.write('version', view.version);
    this.write('usb-lamp', view.usbLampWords);
    this.write('charger-lamp', view.chargerLampWords);
    this.write('message', view.message);
    this.write('action', view.actionWords);
    const noAction = view.actionWords === '';
    if (this.parts.action.hidden !== noAction) this.parts.action.hidden = noAction;
    this.write('progress', view.shows === 'progress' ? view.progress : '');
    if (this.status.textContent !== view.announce) this.status.textContent = view.announce;
  }

  write(part, text) {
    const element = this.parts[part];
    if (element.textContent !== text) element.textContent = text;
  }
}
