// The page around the game: feature checks, the loading screen, the save's file system, the
// QA script named in the address, and what the browser only allows after a gesture (sound,
// fullscreen, landscape lock, motion sensors, persistent storage).
//
// The address: index.html?script=NAME.cbs runs that scenario script (fetched from beside the
// page) as `citybus --script` would, and sets document.title to "citybus: pass" or
// "citybus: fail LINE: WHAT" when it ends; &fresh=1 starts from an empty save; &trace=1 sends
// the game's trace to the console; &watch=1 plays the script one frame an animation frame, each
// drawn, to watch it or to measure the frame rate.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const bar = document.getElementById('bar');
  const statusLine = document.getElementById('status');
  const scriptName = params.get('script');

  // What the game reads at its start (web_page.cpp).
  const citybus = {
    scriptName: scriptName,
    script: null,
    fresh: params.get('fresh') === '1',
    trace: params.get('trace') === '1',
    watch: params.get('watch') === '1',
    storage: 'ok',
    started: false,
  };
  window.citybus = citybus;

  function showMessage(text) {
    loading.style.display = 'none';
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').style.display = 'flex';
  }
  function notice(text) {
    const n = document.getElementById('notice');
    n.textContent = text;
    n.style.display = text ? 'block' : 'none';
  }
  function qaFail(why) {
    if (scriptName !== null) document.title = 'citybus: fail ' + why;
  }
  citybus.showMessage = showMessage;
  citybus.notice = notice;
  citybus.qaFail = qaFail;

  // --- what the browser must offer -------------------------------------------------------
  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }
  // (module (func (return_call 0))): the scenario coroutines hand over through tail calls.
  const tailCallModule = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0,
    10, 6, 1, 4, 0, 18, 0, 11]);
  function hasTailCalls() {
    try {
      return typeof WebAssembly === 'object' && WebAssembly.validate(tailCallModule);
    } catch (e) {
      return false;
    }
  }
  if (!hasWebGL2()) {
    showMessage('CityBus needs WebGL 2, which this browser does not offer or has turned off. ' +
      'Try a current Chrome, Firefox, Safari or Edge, with hardware acceleration on.');
    qaFail('no WebGL 2');
    return;
  }
  if (!hasTailCalls()) {
    showMessage('CityBus needs a newer browser (WebAssembly with tail calls: Chrome 112, ' +
      'Firefox 121, Safari 18.2 or later).');
    qaFail('no WebAssembly tail calls');
    return;
  }
  if (scriptName !== null && !/^[A-Za-z0-9_.-]+\.cbs$/.test(scriptName)) {
    // Only a file beside the page: no paths, no other sites.
    showMessage('The script name "' + scriptName + '" is not a file beside the page (NAME.cbs).');
    qaFail('bad script name ' + scriptName);
    return;
  }

  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    showMessage('The graphics were lost (the browser reset WebGL). Reload the page to go on; ' +
      'your progress up to the last moment is saved.');
    qaFail('WebGL context lost');
  });

  // --- no scroll, zoom or menus under the fingers ------------------------------------------
  const stop = function (e) { e.preventDefault(); };
  document.addEventListener('contextmenu', stop);
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('gesturestart', stop);
  document.addEventListener('dblclick', stop);
  document.addEventListener('wheel', function (e) { if (e.ctrlKey) e.preventDefault(); }, { passive: false });

  // --- on the first gesture: sound, fullscreen and landscape, sensors, storage -------------
  function resumeSound() {
    const al = window.AL;
    if (!al || !al.contexts) return;
    for (const id in al.contexts) {
      const ctx = al.contexts[id] && al.contexts[id].audioCtx;
      if (ctx && ctx.state === 'suspended') ctx.resume();
    }
  }
  citybus.resumeSound = resumeSound;
  let firstTap = true;
  function gesture(e) {
    resumeSound();
    if (!firstTap) return;
    firstTap = false;
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    if (window.DeviceMotionEvent && typeof DeviceMotionEvent.requestPermission === 'function')
      DeviceMotionEvent.requestPermission().catch(function () {});
    // Phones play fullscreen in landscape; a desktop browser's window stays as it is.
    const touch = e.type.indexOf('touch') === 0;
    if (touch && document.documentElement.requestFullscreen && !document.fullscreenElement) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    }
  }
  for (const type of ['touchstart', 'touchend', 'mousedown', 'click', 'keydown'])
    window.addEventListener(type, gesture, { capture: true, passive: true });
  // A hidden page is the app in the background: the game pauses and its save is flushed.
  function background(away) {
    if (citybus.started) Module._citybus_background(away ? 1 : 0);
    if (!away) resumeSound();
  }
  document.addEventListener('visibilitychange', function () {
    background(document.visibilityState === 'hidden');
  });
  window.addEventListener('pagehide', function () { background(true); });
  window.addEventListener('pageshow', function () {
    if (document.visibilityState !== 'hidden') background(false);
  });

  // --- the loading screen -----------------------------------------------------------------
  const progress = { wasm: { loaded: 0, total: 0 }, data: { loaded: 0, total: 0 } };
  function showProgress(stage) {
    const data = Module.dataFileDownloads ? Object.values(Module.dataFileDownloads)[0] : null;
    if (data) progress.data = { loaded: data.loaded, total: data.total };
    const total = progress.wasm.total + progress.data.total;
    const loaded = progress.wasm.loaded + progress.data.loaded;
    const part = total > 0 ? Math.min(1, loaded / total) : 0;
    // Downloading is 90 % of the bar; compiling and starting the last tenth.
    const value = stage === 'starting' ? 0.95 : part * 0.9;
    fill.style.width = (value * 100).toFixed(1) + '%';
    bar.setAttribute('aria-valuenow', Math.round(value * 100));
    if (stage) statusLine.textContent = stage === 'starting' ? 'Starting…' : stage;
    else if (total > 0)
      statusLine.textContent = 'Loading… ' + (loaded / 1048576).toFixed(1) + ' / ' +
        (total / 1048576).toFixed(1) + ' MB';
  }
  const progressTimer = setInterval(function () { showProgress(); }, 100);
  citybus.started = false;
  citybus.onStarted = function () {
    clearInterval(progressTimer);
    citybus.started = true;
    loading.style.display = 'none';
    if (window.performance && performance.mark) performance.mark('citybus-first-frame');
  };

  // The wasm is fetched here, so that its bytes count on the bar; it compiles while it arrives.
  function fetchWasm(url, imports) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      progress.wasm.total = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      const counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (r) {
            if (r.done) { controller.close(); return; }
            progress.wasm.loaded += r.value.byteLength;
            controller.enqueue(r.value);
          });
        },
      });
      const wasmResponse = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.instantiateStreaming(wasmResponse, imports);
    });
  }

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: function () { showProgress(); },
    instantiateWasm: function (imports, receive) {
      fetchWasm('citybus.wasm', imports).then(function (r) {
        showProgress('starting');
        receive(r.instance, r.module);
      }).catch(function (e) {
        showMessage('The game could not be loaded (' + e.message + '). Check the connection and reload.');
        qaFail('wasm: ' + e.message);
      });
      return {};
    },
    preRun: [function () {
      // The save lives in IndexedDB; a browser that refuses it still plays, without saving.
      FS.mkdir('/save');
      try {
        FS.mount(IDBFS, {}, '/save');
        Module.addRunDependency('citybus-save');
        FS.syncfs(true, function (err) {
          if (err) {
            citybus.storage = 'refused';
            notice('Progress cannot be saved: the browser refused storage.');
            console.error('citybus: the save cannot be read from the browser storage:', err);
          }
          Module.removeRunDependency('citybus-save');
        });
      } catch (e) {
        citybus.storage = 'refused';
        notice('Progress cannot be saved: the browser refused storage.');
      }
      if (scriptName !== null) {
        Module.addRunDependency('citybus-script');
        fetch(scriptName).then(function (r) {
          if (!r.ok) throw new Error('cannot read script ' + scriptName + ' (' + r.status + ')');
          return r.text();
        }).then(function (text) {
          citybus.script = text;
        }).catch(function (e) {
          citybus.scriptError = e.message;
        }).finally(function () {
          Module.removeRunDependency('citybus-script');
        });
      }
    }],
    onAbort: function (what) {
      showMessage('The game stopped with an error (' + what + '). Reload the page to go on.');
      qaFail('abort: ' + what);
    },
  };

  const glue = document.createElement('script');
  glue.src = 'citybus.js';
  glue.onerror = function () {
    showMessage('The game could not be loaded. Check the connection and reload.');
    qaFail('citybus.js did not load');
  };
  document.body.appendChild(glue);
})();
