// Appended to the core's generated script, inside the module: ends the run when main returns.
//
// callMain ends the run itself only when main returns without having waited for the page. Once
// the core has been suspended (a line, the MORE key), main's return reaches the resumed code's
// caller in the runtime instead, and nothing would call onExit. The handlers below take that
// return (and an exit() from the resumed code, which arrives as a thrown ExitStatus) and end the
// run as a plain return from main would: exit(status), with onExit called once.
var callMainOnce = callMain;
callMain = function (args) {
  Asyncify.asyncPromiseHandlers = {
    resolve: function (status) {
      try {
        exit(status);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    },
    reject: function (e) {
      if (!(e instanceof ExitStatus)) throw e;
    },
  };
  return callMainOnce(args);
};
Module["callMain"] = callMain;
