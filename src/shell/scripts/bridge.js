// Page side of the shell's bridge: window.__VESPARO_BRIDGE__ with invoke and
// listen, over the web channel object "vesparo". Runs before the page's script.
(function () {
  'use strict';
  if (window.__VESPARO_BRIDGE__) return;

  var pending = new Map();
  var listeners = new Map();
  var nextCallId = 1;
  var nextListenerId = 1;
  var native = null;
  var waiting = [];
  var closeQuestion = null;

  function decode(text) {
    return text === '' ? null : JSON.parse(text);
  }

  function deliver(name, json) {
    var handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) return;
    var payload = decode(json);
    // A handler removed by an earlier one in this round is skipped at once.
    Array.from(handlers.entries()).forEach(function (entry) {
      if (!handlers.has(entry[0])) return;
      try {
        entry[1]({ event: name, payload: payload });
      } catch (error) {
        console.error(error);
      }
    });
  }

  function send(call) {
    native.invoke(call.id, call.name, call.args);
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    native = channel.objects.vesparo;
    native.reply.connect(function (id, ok, json) {
      var call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      var value = decode(json);
      if (ok) call.resolve(value);
      else call.reject(value);
    });
    native.pageEvent.connect(deliver);
    waiting.forEach(send);
    waiting = null;
  });

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(String(error));
        return;
      }
      var call = { id: nextCallId++, name: String(command), args: text };
      pending.set(call.id, { resolve: resolve, reject: reject });
      if (native) send(call);
      else waiting.push(call);
    });
  }

  function listen(event, handler) {
    var name = String(event);
    var id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(function unlisten() {
      var handlers = listeners.get(name);
      if (handlers) handlers.delete(id);
    });
  }

  // The page's answer to the window's close: true closes now, false leaves the
  // question to the page (it ends the program itself when the user agrees).
  function onCloseRequest(handler) {
    closeQuestion = typeof handler === 'function' ? handler : null;
  }

  function closeRequested() {
    if (!closeQuestion) return true;
    try {
      return closeQuestion() !== false;
    } catch (error) {
      console.error(error);
      return true;
    }
  }

  Object.defineProperty(window, '__VESPARO_BRIDGE__', {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      onCloseRequest: onCloseRequest,
      closeRequested: closeRequested,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
