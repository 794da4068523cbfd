export const appVersion = "1.0.1";

/** The report dialog's address, taken from the configuration when the page is built. */
export const supportMailbox: string = __SUPPORT_MAILBOX__;
