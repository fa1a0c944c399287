package io.flutter.embedding.engine;

import ardel.test.Calls;

/** Stand-in of the embedding app's engine: only its plug-in registry. */
public class FlutterEngine {
    public Object getPlugins() {
        Calls.record("getPlugins()");
        return new Object();
    }
}
