/** The project's version, taken from the top CMakeLists.txt when the page is built. */
declare const __APP_VERSION__: string;
export const appVersion: string = __APP_VERSION__;

/** The report dialog's address, taken from the configuration when the page is built. */
export const supportMailbox: string = __SUPPORT_MAILBOX__;
