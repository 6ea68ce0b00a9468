// The charger's port: one the user granted on an earlier visit is taken at once; else the
// Connect button asks the browser's picker (filtered to the bridge's USB ids). A port
// plugged in again is taken back; one pulled out is let go, and the button shows again.
'use strict';

function korvanePortGrant({ link, button }) {
  const kBridge = { usbVendorId: 0x10C4, usbProductId: 0xEA60 };

  const isBridge = (port) => {
    const info = port.getInfo();
    return info.usbVendorId === kBridge.usbVendorId && info.usbProductId === kBridge.usbProductId;
  };
  const showButton = () => { button.hidden = link.hasPort(); };

  button.addEventListener('click', async () => {
    try {
      link.setPort(await navigator.serial.requestPort({ filters: [kBridge] }));
    } catch (e) {
      // The picker was closed without a port: the button stays.
    }
    showButton();
  });
  navigator.serial.addEventListener('connect', (event) => {
    if (!link.hasPort() && isBridge(event.target)) link.setPort(event.target);
    showButton();
  });
  navigator.serial.addEventListener('disconnect', (event) => {
    link.forget(event.target);
    showButton();
  });

  // Resolves once a port granted before is taken, or none was.
  return navigator.serial.getPorts().then((ports) => {
    const granted = ports.filter(isBridge);
    if (granted.length > 0) link.setPort(granted[0]);
    showButton();
  });
}
