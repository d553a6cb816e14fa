// QR codes in the page: zxing-cpp's writer and reader (third_party/zxing-wasm,
// inside the page gzip-compressed, unpacked by fflate the first time a code is
// drawn or read, so that a page that never shows the panel never pays for it).
var OrbelineQr = (function () {
  'use strict';

  /* global fflate, ZXingWASM */
  // Bytes from their gzip, as base64.
  function unpack(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return fflate.gunzipSync(bytes);
  }

  var prepared = false;
  function prepare() {
    if (prepared) return;
    prepared = true;
    ZXingWASM.prepareZXingModule({
      overrides: {
        wasmBinary: unpack(ORBELINE_ZXING_GZ),
        // Never asked: the bytes are given.
        locateFile: function (p) { return p; },
      },
    });
  }

  // The code of `text` as an SVG drawing (black modules on white, with its
  // quiet zone), level M: { svg, size } or { error }.
  function draw(text) {
    prepare();
    return ZXingWASM.writeBarcode(text, { format: 'QRCode', ecLevel: 'M', withQuietZones: true })
      .then(function (out) {
        if (out.error) return { error: out.error };
        // Drawn at any size: its own width and height become its view box,
        // its modules kept sharp.
        var svg = out.svg.replace(/^[\s\S]*?<svg width="(\d+)" height="(\d+)"/,
            '<svg viewBox="0 0 $1 $2" shape-rendering="crispEdges"');
        return { svg: svg, size: out.symbol ? out.symbol.width : 0 };
      });
  }

  // The texts of the QR codes an image holds (an ImageData: a camera's frame,
  // or a code's picture).
  function read(image) {
    prepare();
    return ZXingWASM.readBarcodes(image, { formats: ['QRCode'], tryHarder: true,
                                           maxNumberOfSymbols: 4 })
      .then(function (results) {
        return results.filter(function (r) { return r.isValid; })
                      .map(function (r) { return r.text; });
      });
  }

  return { unpack: unpack, draw: draw, read: read };
})();
var ORBELINE_ZXING_GZ = '@zxing-wasm-gz@';
if (typeof module === 'object' && module.exports) module.exports = OrbelineQr;
