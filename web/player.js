// The web player: runs the interpreter's core (umvir-core.js, built to WebAssembly) on a game
// file and plays it in the page.
//
// Where the game comes from: window.UMVIR_EMBEDDED ({name, game, core}: the game file and the
// core's .wasm, both in base64) in a page that umc --web published; else the URL in ?game=URL;
// else a file the player picks or drops on the page.
//
// How a game runs: the core is created with a host object that it calls for its console:
// write(text) for everything it shows, waitKey() for the MORE pause, readLine() for every line
// it reads (a command, an answer, a file name). Text goes both ways as strings of char codes
// 0-255, one per byte, shown as Latin-1. The game file is written into the core's file system
// as /play/NAME, /play is the working folder, and the core is started as
// "umi --width W --height H NAME" with W the columns that fit the transcript and H one less
// than its rows (the MORE prompt takes the last), so that the core's own wrapping and MORE
// pause fit the window.
//
// Files: the files the game writes in /play (saved positions, transcripts) are copied into the
// browser's localStorage under "umvir:NAME:FILE" whenever the core waits for the player (after
// every line it reads, and at the MORE pause) and when it ends, and copied back into /play
// when the game starts again, so a position saved under a name the player chose can be
// restored after the page is reloaded. The files panel lists them with a download
// button each, and uploads a file into /play and the storage.
//
// Elements: #command is enabled only while the core waits for a line; #transcript is the text
// (a polite live region, scrolled to the newest text); #error shows why a game cannot be
// loaded and what the core says on standard error, and is empty and hidden otherwise.
(function () {
  "use strict";

  const PLAY = "/play";
  const STORE_PREFIX = "umvir:";
  const MIN_WIDTH = 10;
  const MAX_WIDTH = 255;
  const MIN_HEIGHT = 2;
  const MAX_HEIGHT = 1000;
  const HISTORY_SIZE = 500;
  // A saved position starts with these bytes; any other file the game writes is text.
  const POSITION_MAGIC = "umv\x01";

  // ---- Bytes: strings of char codes 0-255, one per byte.

  function bytesToString(bytes) {
    let s = "";
    const step = 0x8000;
    for (let i = 0; i < bytes.length; i += step)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
    return s;
  }

  function stringToBytes(s) {
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i) & 0xff;
    return bytes;
  }

  // A line as typed, as the bytes the core reads: characters beyond Latin-1 have no byte and
  // become "?".
  function typedToBytes(s) {
    return s.replace(/[^\x00-\xff]/gu, "?");
  }

  function base64ToBytes(b64) {
    return stringToBytes(atob(b64));
  }

  // The name a game is known by (its file name without folders). "?" alone would ask the core
  // for its usage instead of playing, so it is played as "game".
  function gameName(name) {
    const base = String(name || "").split(/[\\/]/).pop();
    return base && base !== "." && base !== ".." && base !== "?" ? base : "game";
  }

  // ---- The files of one game in localStorage, under "umvir:NAME:FILE", as byte strings.

  class FileStore {
    constructor(game) {
      this.prefix = STORE_PREFIX + game + ":";
    }

    static storage() {
      try {
        return window.localStorage;
      } catch (e) {
        return null;
      }
    }

    names() {
      const storage = FileStore.storage();
      const names = [];
      if (!storage) return names;
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key && key.startsWith(this.prefix)) names.push(key.slice(this.prefix.length));
      }
      return names.sort();
    }

    get(name) {
      const storage = FileStore.storage();
      return storage ? storage.getItem(this.prefix + name) : null;
    }

    // False when the browser does not keep it (storage full or turned off).
    put(name, data) {
      const storage = FileStore.storage();
      if (!storage) return false;
      try {
        if (storage.getItem(this.prefix + name) !== data) storage.setItem(this.prefix + name, data);
        return true;
      } catch (e) {
        return false;
      }
    }

    remove(name) {
      const storage = FileStore.storage();
      if (storage) storage.removeItem(this.prefix + name);
    }
  }

  // ---- The transcript: the text the core writes, as a terminal shows it.
  //
  // A carriage return goes back to the start of the line and what follows overwrites it (the
  // core wipes its MORE prompt so); a line that was overwritten loses the spaces left at its
  // end. Finished lines are appended as text nodes, so a screen reader reads each new piece
  // once; the line being printed (the prompt, say) is one span that changes.
  class Screen {
    constructor(element) {
      this.element = element;
      this.current = document.createElement("span");
      this.clear();
    }

    clear() {
      this.element.textContent = "";
      this.element.appendChild(this.current);
      this.line = "";
      this.column = 0;
      this.returned = false;
      this.current.textContent = "";
    }

    write(text) {
      let finished = "";
      let start = 0;
      while (start < text.length) {
        let end = start;
        while (end < text.length && text[end] !== "\n" && text[end] !== "\r") end++;
        if (end > start) this.put(text.slice(start, end));
        if (end === text.length) break;
        if (text[end] === "\n") {
          finished += this.endLine() + "\n";
        } else {
          this.column = 0;
          this.returned = true;
        }
        start = end + 1;
      }
      if (finished) this.element.insertBefore(document.createTextNode(finished), this.current);
      this.current.textContent = this.line;
      this.element.scrollTop = this.element.scrollHeight;
    }

    put(piece) {
      if (this.column === this.line.length) {
        this.line += piece;
      } else {
        this.line = this.line.slice(0, this.column) + piece + this.line.slice(this.column + piece.length);
      }
      this.column += piece.length;
    }

    endLine() {
      const line = this.returned ? this.line.replace(/ +$/, "") : this.line;
      this.line = "";
      this.column = 0;
      this.returned = false;
      return line;
    }

    // The line being printed, as it shows.
    currentLine() {
      return this.returned ? this.line.replace(/ +$/, "") : this.line;
    }

    text() {
      return this.element.textContent;
    }

    scrollToEnd() {
      this.element.scrollTop = this.element.scrollHeight;
    }
  }

  // ---- The page.

  class Player {
    constructor() {
      this.el = {};
      for (const id of ["title", "text-button", "files-button", "error", "open", "open-button",
        "open-file", "transcript", "probe", "line", "command", "more", "ended", "ended-text",
        "again", "another", "files", "files-close", "files-list", "files-empty",
        "upload-button", "upload-file", "files-status"]) {
        this.el[id] = document.getElementById(id);
      }
      this.screen = new Screen(this.el.transcript);
      this.game = null;  // {name, bytes, wasm (embedded only), picked}
      this.store = null;
      this.run = null;   // the core's run: {core, started, ended}
      this.lineResolve = null;
      this.keyResolve = null;
      this.history = [];
      this.historyAt = 0;
      this.draft = "";
      this.storageWarned = new Set();
      this.bindEvents();
    }

    // -- Starting.

    begin() {
      const embedded = window.UMVIR_EMBEDDED;
      if (embedded) {
        let game;
        try {
          game = {
            name: gameName(embedded.name),
            bytes: base64ToBytes(embedded.game),
            wasm: base64ToBytes(embedded.core),
          };
        } catch (e) {
          this.showError("This page's game cannot be read: the page is damaged.");
          return;
        }
        this.setGame(game);
        this.start();
        return;
      }
      const url = new URLSearchParams(window.location.search).get("game");
      if (url !== null && url !== "") {
        this.loadUrl(url);
        return;
      }
      this.showOpen();
    }

    async loadUrl(url) {
      let address;
      try {
        address = new URL(url, window.location.href);
      } catch (e) {
        this.showError("The game file at " + url + " cannot be loaded: that is no address.");
        return;
      }
      let bytes;
      try {
        const response = await fetch(address.href);
        if (!response.ok) {
          const reason = (response.status + " " + response.statusText).trim();
          throw new Error(reason);
        }
        bytes = new Uint8Array(await response.arrayBuffer());
      } catch (e) {
        this.showError("The game file at " + url + " cannot be loaded (" + (e && e.message ? e.message : e) + ").");
        return;
      }
      const name = decodeURIComponent(address.pathname.split("/").pop() || "");
      this.setGame({name: gameName(name), bytes});
      this.start();
    }

    async openFile(file) {
      if (!file) return;
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        this.showError("The file " + file.name + " cannot be read.");
        return;
      }
      this.el.open.hidden = true;
      this.setGame({name: gameName(file.name), bytes, picked: true});
      this.start();
    }

    setGame(game) {
      this.game = game;
      this.store = new FileStore(game.name);
      this.el.title.textContent = game.name;
      document.title = game.name + " - UMVIR player";
      this.el["text-button"].disabled = false;
      this.el["files-button"].disabled = false;
      this.renderFiles();
    }

    showOpen() {
      this.el.open.hidden = false;
      this.el.ended.hidden = true;
      this.el.line.hidden = true;
      this.el["open-button"].focus();
    }

    // The columns and rows that fit the transcript in its monospace font: a line holds the
    // columns, and a page of rows holds the lines between two MORE pauses and the pause itself.
    measure() {
      const box = this.el.transcript;
      const style = window.getComputedStyle(box);
      const width = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const height = box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const probe = this.el.probe;
      const count = 100;
      probe.textContent = "0".repeat(count);
      const charWidth = probe.getBoundingClientRect().width / count;
      probe.textContent = "0\n".repeat(count - 1) + "0";
      const lineHeight = probe.getBoundingClientRect().height / count;
      probe.textContent = "";
      const clamp = (n, low, high) => Math.min(high, Math.max(low, n));
      // Half a pixel to spare, so that rounding never lets the browser wrap a full line again.
      const columns = charWidth > 0 ? Math.floor((width - 0.5) / charWidth) : 79;
      const rows = lineHeight > 0 ? Math.floor((height - 0.5) / lineHeight) : 25;
      return {
        width: clamp(columns, MIN_WIDTH, MAX_WIDTH),
        height: clamp(rows - 1, MIN_HEIGHT, MAX_HEIGHT),
      };
    }

    async start() {
      const game = this.game;
      this.clearError();
      this.screen.clear();
      this.el.ended.hidden = true;
      this.el.more.hidden = true;
      this.el.line.hidden = false;
      this.setCommandEnabled(false);
      if (typeof window.createUmvirCore !== "function") {
        this.showError("The player is incomplete: its core (umvir-core.js) did not load.");
        return;
      }
      const page = this.measure();
      const run = {core: null, started: false, ended: false};
      this.run = run;
      const current = () => this.run === run && !run.ended;
      const options = {
        noInitialRun: true,
        umvirHost: {
          write: (text) => {
            if (!current()) return;
            run.started = true;
            this.screen.write(text);
          },
          waitKey: () => (current() ? this.waitKey() : new Promise(() => {})),
          readLine: () => {
            if (!current()) return new Promise(() => {});
            run.started = true;
            return this.readLine();
          },
        },
        print: (text) => {
          if (current()) this.screen.write(text + "\n");
        },
        printErr: (text) => {
          if (this.run === run) this.showError(text);
        },
        onExit: (status) => {
          if (this.run === run) this.ended(run, status);
        },
        onAbort: () => {
          if (this.run === run) this.ended(run, 1);
        },
      };
      if (game.wasm) options.wasmBinary = game.wasm;
      let core;
      try {
        core = await window.createUmvirCore(options);
      } catch (e) {
        if (this.run === run) {
          this.showError("The player's core cannot be started (" + (e && e.message ? e.message : e) + ").");
          // A page opened from the disk may not fetch the core's .wasm beside it; a published
          // page carries it inside.
          if (!game.wasm && window.location.protocol === "file:")
            this.showError("A page opened from the disk cannot load the player's core: serve its " +
              "folder with a web server, or publish the game as one page with umc --web.");
          this.ended(run, 1);
        }
        return;
      }
      if (this.run !== run) return;
      run.core = core;
      try {
        const FS = core.FS;
        FS.mkdir(PLAY);
        FS.writeFile(PLAY + "/" + game.name, game.bytes);
        FS.chdir(PLAY);
        for (const name of this.store.names()) {
          if (name === game.name) continue;
          const data = this.store.get(name);
          if (data !== null) FS.writeFile(PLAY + "/" + name, stringToBytes(data));
        }
      } catch (e) {
        this.showError("The game cannot be put into the player's files (" + e + ").");
        this.ended(run, 1);
        return;
      }
      const args = ["--width", String(page.width), "--height", String(page.height)];
      // A name that starts like an option is still the game's name.
      if (game.name.startsWith("-")) args.push("--");
      args.push(game.name);
      core.callMain(args);
    }

    // -- The core's console.

    readLine() {
      this.syncFiles();
      return new Promise((resolve) => {
        this.lineResolve = resolve;
        this.historyAt = this.history.length;
        this.draft = "";
        this.setCommandEnabled(true);
        this.focusCommand();
        this.screen.scrollToEnd();
      });
    }

    submitLine() {
      const resolve = this.lineResolve;
      if (!resolve) return;
      const typed = typedToBytes(this.el.command.value);
      this.el.command.value = "";
      this.lineResolve = null;
      this.setCommandEnabled(false);
      // Only commands are recalled, not the answers to questions: a command's prompt ends
      // with ">".
      const prompt = this.screen.currentLine();
      if (typed.trim() !== "" && prompt.endsWith(">") &&
          this.history[this.history.length - 1] !== typed) {
        this.history.push(typed);
        if (this.history.length > HISTORY_SIZE) this.history.shift();
      }
      // The core does not echo what is typed: at a terminal the terminal shows it.
      this.screen.write(typed + "\n");
      resolve(typed);
    }

    recall(step) {
      const at = this.historyAt + step;
      if (at < 0 || at > this.history.length) return;
      if (this.historyAt === this.history.length) this.draft = this.el.command.value;
      this.historyAt = at;
      const input = this.el.command;
      input.value = at === this.history.length ? this.draft : this.history[at];
      input.setSelectionRange(input.value.length, input.value.length);
    }

    waitKey() {
      // The player may leave the page at the pause: what the game wrote is kept by then.
      this.syncFiles();
      return new Promise((resolve) => {
        this.keyResolve = resolve;
        this.el.line.hidden = true;
        // How many pauses this page has shown: a pause that follows at once on the last one
        // is told apart from it by the count.
        this.el.more.dataset.pauses = String(Number(this.el.more.dataset.pauses || 0) + 1);
        this.el.more.hidden = false;
        this.screen.scrollToEnd();
      });
    }

    continueAfterMore() {
      const resolve = this.keyResolve;
      if (!resolve) return;
      this.keyResolve = null;
      this.el.more.hidden = true;
      this.el.line.hidden = false;
      resolve();
    }

    ended(run, status) {
      if (run.ended) return;
      run.ended = true;
      this.syncFiles(run);
      this.lineResolve = null;
      this.keyResolve = null;
      this.setCommandEnabled(false);
      this.el.more.hidden = true;
      this.el.line.hidden = true;
      let text = "The game has ended.";
      if (status !== 0) text = run.started ? "The game stopped with an error." : "The game could not be started.";
      this.el["ended-text"].textContent = text;
      this.el.again.hidden = !run.started && status !== 0;
      this.el.another.hidden = !this.game || !this.game.picked;
      this.el.ended.hidden = false;
      (this.el.again.hidden ? this.el.another : this.el.again).focus({preventScroll: true});
      this.screen.scrollToEnd();
    }

    setCommandEnabled(on) {
      this.el.command.disabled = !on;
      this.el.line.querySelector("button").disabled = !on;
    }

    // -- Files.

    // Copies every file of /play but the game into the storage; names the browser did not keep
    // are reported once each.
    syncFiles(run) {
      run = run || this.run;
      if (!run || !run.core || !this.store) return;
      const FS = run.core.FS;
      let names;
      try {
        names = FS.readdir(PLAY);
      } catch (e) {
        return;
      }
      let changed = false;
      for (const name of names) {
        if (name === "." || name === ".." || name === this.game.name) continue;
        const path = PLAY + "/" + name;
        let data;
        try {
          if (!FS.isFile(FS.stat(path).mode)) continue;
          data = bytesToString(FS.readFile(path));
        } catch (e) {
          continue;
        }
        if (this.store.get(name) === data) continue;
        changed = true;
        if (!this.store.put(name, data) && !this.storageWarned.has(name)) {
          this.storageWarned.add(name);
          this.showError("This browser did not keep the file " + name +
            " (its storage is full or turned off): download it from Files to keep it.");
        }
      }
      if (changed) this.renderFiles();
    }

    renderFiles() {
      const list = this.el["files-list"];
      list.textContent = "";
      const names = this.store ? this.store.names() : [];
      for (const name of names) {
        const data = this.store.get(name) || "";
        const item = document.createElement("li");
        const label = document.createElement("span");
        label.className = "file-name";
        label.textContent = name;
        const size = document.createElement("span");
        size.className = "file-size";
        size.textContent = data.length + " bytes";
        const download = document.createElement("button");
        download.type = "button";
        download.textContent = "Download";
        download.setAttribute("aria-label", "Download " + name);
        download.addEventListener("click", () => this.downloadStored(name));
        const remove = document.createElement("button");
        remove.type = "button";
        remove.textContent = "Delete";
        remove.setAttribute("aria-label", "Delete " + name);
        remove.addEventListener("click", () => this.deleteStored(name));
        item.append(label, size, download, remove);
        list.appendChild(item);
      }
      this.el["files-empty"].hidden = names.length > 0;
    }

    downloadStored(name) {
      const data = this.store.get(name);
      if (data === null) return;
      const type = data.startsWith(POSITION_MAGIC) ? "application/octet-stream" : "text/plain";
      this.download(name, stringToBytes(data), type);
    }

    deleteStored(name) {
      if (!window.confirm("Delete " + name + " from this browser?")) return;
      this.store.remove(name);
      if (this.run && this.run.core && !this.run.ended) {
        try {
          this.run.core.FS.unlink(PLAY + "/" + name);
        } catch (e) {
          // Not in the core's files: nothing more to delete.
        }
      }
      this.el["files-status"].textContent = "Deleted " + name + ".";
      this.renderFiles();
    }

    async upload(files) {
      const status = [];
      for (const file of files) {
        const name = gameName(file.name);
        if (this.game && name === this.game.name) {
          status.push(name + " has the game's own name and was not uploaded.");
          continue;
        }
        let data;
        try {
          data = bytesToString(new Uint8Array(await file.arrayBuffer()));
        } catch (e) {
          status.push(name + " cannot be read.");
          continue;
        }
        if (!this.store.put(name, data)) {
          status.push("This browser did not keep " + name + " (its storage is full or turned off).");
        } else {
          status.push("Uploaded " + name + ".");
        }
        if (this.run && this.run.core && !this.run.ended) {
          try {
            this.run.core.FS.writeFile(PLAY + "/" + name, stringToBytes(data));
          } catch (e) {
            status.push(name + " cannot be put into the game's files.");
          }
        }
      }
      this.el["files-status"].textContent = status.join(" ");
      this.renderFiles();
    }

    download(name, bytes, type) {
      const url = URL.createObjectURL(new Blob([bytes], {type}));
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    toggleFiles(open) {
      const panel = this.el.files;
      panel.hidden = !open;
      this.el["files-button"].setAttribute("aria-expanded", String(open));
      if (open) {
        this.renderFiles();
        this.el["files-close"].focus();
      } else {
        this.el["files-status"].textContent = "";
        this.focusCommand();
        if (!this.lineResolve) this.el["files-button"].focus();
      }
    }

    // -- Errors.

    showError(text) {
      const box = this.el.error;
      box.hidden = false;
      box.textContent = box.textContent ? box.textContent + "\n" + text : text;
    }

    clearError() {
      this.el.error.textContent = "";
      this.el.error.hidden = true;
    }

    // -- Events.

    focusCommand() {
      if (this.lineResolve && this.el.files.hidden) this.el.command.focus({preventScroll: true});
    }

    bindEvents() {
      const el = this.el;
      el.line.addEventListener("submit", (event) => {
        event.preventDefault();
        this.submitLine();
      });
      el.command.addEventListener("keydown", (event) => {
        if (event.key === "ArrowUp" || event.key === "ArrowDown") {
          event.preventDefault();
          this.recall(event.key === "ArrowUp" ? -1 : 1);
        }
      });
      el.more.addEventListener("click", () => this.continueAfterMore());
      el.again.addEventListener("click", () => this.start());
      el.another.addEventListener("click", () => this.showOpen());
      el["open-button"].addEventListener("click", () => el["open-file"].click());
      el["open-file"].addEventListener("change", () => {
        const file = el["open-file"].files[0];
        el["open-file"].value = "";
        this.openFile(file);
      });
      el["upload-button"].addEventListener("click", () => el["upload-file"].click());
      el["upload-file"].addEventListener("change", () => {
        const files = Array.from(el["upload-file"].files);
        el["upload-file"].value = "";
        if (this.store) this.upload(files);
      });
      el["files-button"].addEventListener("click", () => this.toggleFiles(el.files.hidden));
      el["files-close"].addEventListener("click", () => this.toggleFiles(false));
      el["text-button"].addEventListener("click", () => {
        const name = (this.game ? this.game.name : "umvir") + "-transcript.txt";
        this.download(name, stringToBytes(typedToBytes(this.screen.text())), "text/plain");
        this.focusCommand();
      });

      document.addEventListener("keydown", (event) => {
        if (event.key === "Escape" && !el.files.hidden) {
          this.toggleFiles(false);
          return;
        }
        if (this.keyResolve) {
          // A key that only modifies, or a shortcut of the browser, is no key press for the game.
          if (["Shift", "Control", "Alt", "Meta", "CapsLock", "AltGraph", "Fn"].includes(event.key)) return;
          if (event.ctrlKey || event.metaKey || event.altKey) return;
          // Enter or space on the More button work through its click.
          if (event.target === el.more && (event.key === "Enter" || event.key === " ")) return;
          if (event.target.closest && event.target.closest("#files")) return;
          event.preventDefault();
          this.continueAfterMore();
          return;
        }
        // Typing anywhere goes to the command line (a space on a button still presses it).
        const onButton = event.target.closest && event.target.closest("button");
        if (this.lineResolve && document.activeElement !== el.command && el.files.hidden &&
            event.key.length === 1 && !(event.key === " " && onButton) &&
            !event.ctrlKey && !event.metaKey && !event.altKey) {
          el.command.focus({preventScroll: true});
        }
      });

      el.transcript.addEventListener("click", (event) => {
        // Selecting text to copy it is not a click that continues or takes the focus away.
        const selection = window.getSelection();
        if (selection && !selection.isCollapsed) return;
        if (this.keyResolve) {
          this.continueAfterMore();
          return;
        }
        this.focusCommand();
      });

      // A file dropped on the page opens it as the game while no game is being played; at any
      // time a drop must not make the browser leave the page.
      document.addEventListener("dragover", (event) => {
        event.preventDefault();
        const opening = !el.open.hidden;
        event.dataTransfer.dropEffect = opening ? "copy" : "none";
        document.body.classList.toggle("dragging", opening);
      });
      document.addEventListener("dragleave", (event) => {
        if (event.target === document.documentElement || !event.relatedTarget)
          document.body.classList.remove("dragging");
      });
      document.addEventListener("drop", (event) => {
        event.preventDefault();
        document.body.classList.remove("dragging");
        if (el.open.hidden) return;
        const file = event.dataTransfer.files[0];
        if (file) this.openFile(file);
      });

      const keepEnd = () => this.screen.scrollToEnd();
      window.addEventListener("resize", keepEnd);
      if (window.visualViewport) window.visualViewport.addEventListener("resize", keepEnd);

      // The core ends its run by throwing its exit status out of the last call into it; that is
      // the normal end of a game, reported through onExit, not an error of the page.
      const isExit = (reason) => reason && reason.name === "ExitStatus";
      window.addEventListener("error", (event) => {
        if (isExit(event.error)) event.preventDefault();
      });
      window.addEventListener("unhandledrejection", (event) => {
        if (isExit(event.reason)) event.preventDefault();
      });
    }
  }

  function main() {
    const player = new Player();
    player.begin();
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", main);
  else main();
})();
