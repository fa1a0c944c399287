package io.flutter.plugin.common;

import ardel.test.Calls;

/** Stand-in of the embedding app's method channel: answers "<channel>:<method>". */
public class MethodChannel {
    private final String name;

    public MethodChannel(String name) {
        this.name = name;
        Calls.record("MethodChannel(" + name + ")");
    }

    public String invokeMethod(String method) {
        Calls.record("invokeMethod(" + method + ")");
        return name + ":" + method;
    }
}
