// The toolkit's messages while the application object is made: held back,
// so that a start without a display ends with one line of the program's
// own, naming the toolkit's reason, instead of its advice and a core dump.
// A message that the toolkit is asked to end the program on goes out at
// once, with those held before it.
#pragma once

class StartUpMessages {
public:
    StartUpMessages();   // holds the toolkit's messages from here on
    ~StartUpMessages();  // passes on what was held, and all that follows
    StartUpMessages(const StartUpMessages&) = delete;
    StartUpMessages& operator=(const StartUpMessages&) = delete;
};
