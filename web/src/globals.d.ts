/** The support mailbox, fixed when the page is built. */
declare const __SUPPORT_MAILBOX__: string;
