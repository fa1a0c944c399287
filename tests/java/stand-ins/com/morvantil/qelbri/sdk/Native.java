package com.morvantil.qelbri.sdk;

import ardel.test.Calls;
import java.util.HashMap;
import java.util.Map;

/** Stand-in of the app's SDK: each getter answers what the test set, and records the call. */
public final class Native {
    private Native() {}

    private static final Map<String, String> answers = new HashMap<>();

    public static void setAnswer(String method, String answer) { answers.put(method, answer); }
    public static void setNull(String method) { answers.put(method, null); }

    private static String answer(String method) {
        Calls.record(method + "()");
        if (answers.containsKey(method)) return answers.get(method);
        return method + "-answer";
    }

    public static String getApkVersion() { return answer("getApkVersion"); }
    public static String getOAID() { return answer("getOAID"); }
    public static String getMac() { return answer("getMac"); }
    public static String getSystemModel() { return answer("getSystemModel"); }
    public static String getWebViewUA() { return answer("getWebViewUA"); }
    public static String getIpAddress() { return answer("getIpAddress"); }
    public static String broken() { throw new UnsupportedOperationException("the SDK is not ready"); }
}
