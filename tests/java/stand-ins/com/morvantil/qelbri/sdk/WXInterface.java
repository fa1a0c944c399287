package com.morvantil.qelbri.sdk;

import ardel.test.Calls;

/** Stand-in of the chat-app SDK: records shares, answers installedWX with what the test set. */
public final class WXInterface {
    private WXInterface() {}

    private static String installed = "true";

    public static void setInstalled(String answer) { installed = answer; }
    public static void setInstalledNull() { installed = null; }

    public static String installedWX() {
        Calls.record("installedWX()");
        return installed;
    }

    public static void shareURLToWX(String url, String title, String description, String iconpath) {
        Calls.record("shareURLToWX(" + url + "|" + title + "|" + description + "|" + iconpath + ")");
    }
}
