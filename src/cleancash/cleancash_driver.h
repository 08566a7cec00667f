/* kolvani/cleancash_driver.h - the plain C interface of a control-unit driver library.
 *
 * LOADING
 *   The till loads the shared library named by the key "Library" of the section [CleanCash]
 *   of KolvaniOffline.ini (a relative path is taken from the configuration folder; empty: the
 *   shipped simulated unit) and resolves one symbol, KOLVANI_CLEANCASH_DRIVER_SYMBOL, of type
 *   KolvaniCleanCashDriverEntry. It calls it once and keeps the table it returns for the run;
 *   the library is never unloaded while the till runs.
 *
 * VERSIONS
 *   `version` is the first member of the table and is read before anything else. The till
 *   accepts the versions from KOLVANI_CLEANCASH_DRIVER_MIN_VERSION to
 *   KOLVANI_CLEANCASH_DRIVER_VERSION and refuses every other one with a message. The layout
 *   of the table never changes within a version; a later version only appends members, and
 *   a member added by version N is used only when `version` >= N.
 *     1  the operations and properties below, except the last-registration properties.
 *     2  KCC_LastReceiptId and KCC_LastReceiptType (see RECOVERY).
 *
 * SETTINGS
 *   create() receives every key of the section [CleanCash] as "key=value" lines (UTF-8,
 *   "\n"-separated, in file order, values trimmed), keys of the vendor's own included, plus
 *   "ConfigFolder=<absolute configuration folder>". Keys the till itself reads there:
 *   Reg.number, COMPOrt, BAUD, Flow, Optiosn, Library, Timeout. A driver ignores keys it does
 *   not know. A setting whose value names a file is passed as written, except the
 *   simulator's SimJournal and SimScenario, which are passed resolved as Journal= and
 *   Scenario=; keys named ConfigFolder, Journal or Scenario in the file are not passed.
 *
 * CALLS AND THREADS
 *   Every call is made from one worker thread of the till, one call at a time; a driver
 *   needs no locking of its own. Texts are UTF-8 and NUL-terminated; no pointer argument is
 *   kept after the call returns.
 *   Every operation returns 0 when the call was carried out, with the unit's result code in
 *   *result, or non-zero when the call itself failed (no unit, link broken, driver fault),
 *   with the text of that failure from lastError(). The till shows that text to the clerk.
 *
 * TIME BOUND
 *   The till waits for each call at most "Timeout" seconds (default 20) of [CleanCash]. A call
 *   may block that long at most; a driver that talks to a slower unit must answer within the
 *   bound (with *result 2, Failure) rather than block longer. When a call passes the bound:
 *     - the till tells the clerk "CleanCash svarer ikke", leaves the call running and makes
 *       no other call until it has returned;
 *     - before any further registration the till waits for the outstanding call once more
 *       within the bound, then asks the unit for its last registration (RECOVERY) and sends
 *       the receipt again only when the unit does not hold it. A receipt is never sent twice
 *       for one printout.
 *   At start-up the till settles a receipt left unfinished by a crash the same way.
 *
 * RESULT CODES (*result)
 *   0 done; 1 Illegal action (call out of order: no Open, no RegisterPos, SendReceipt without
 *   StartReceipt); 2 Failure; 3 Port busy; 4 Invalid Port; 5 Null Parameter; 6 Invalid
 *   Parameter (lastExtendedError gives the 1-based position of the rejected argument);
 *   7 Licens Exceeded; 8 Not CleanCash (something else answers on the port); 9 Not Supported.
 *   checkStatus: 0 ready, 1 closed, 2 failure. Any other code is shown as "Unknown error".
 *
 * OPERATIONS, in the order the till uses them
 *   open(connectionString)  "PORT:BAUD,FLOW" or "PORT:BAUD,FLOW,OPTIONS" from COMPOrt, BAUD,
 *                           Flow and Optiosn, for example "COM31:9600,DTR".
 *   registerPos(org, posId) organisation number (10 digits) and the till number.
 *   checkStatus()           before each new receipt and before each registration.
 *   startReceipt()          begins one receipt; UnitId is read after it whatever its result.
 *   sendReceipt(...)        dateTime "yyyymmddhhmm" (local time); receiptId the receipt
 *                           number in decimal; receiptType 0 normal or cancelled, 1 copy;
 *                           receiptTotal "-?digits,dd" (decimal comma, no thousands
 *                           separator, zero unsigned); negativeTotal "0,00" or the total
 *                           without its sign when it is not positive; vat1 "RATE;AMOUNT"
 *                           ("25,00;20,00"); vat2..vat4 "0,00;0,00". On 0 the unit has
 *                           registered the receipt and LastControlCode holds its code.
 *   close()                 at program end; closing a closed unit returns 0.
 *
 * PROPERTIES (getText)
 *   getText copies the value (cut to size - 1 bytes, always NUL-terminated) and sets *length
 *   to the whole length, so that the till can ask again with a larger buffer.
 *   KCC_LastControlCode  the control code of the last registered receipt: printable ASCII,
 *                        1 to 200 characters, no line breaks; the receipt prints it in lines
 *                        of 40 characters and CLEANCASH stores its first 200.
 *   KCC_UnitId           the unit's identity, printed on the receipt.
 *   KCC_ApiDescription .. KCC_ConnectionString  shown by the test console only.
 *   KCC_LastReceiptId    (version 2) receiptId of the last receipt the unit registered, kept
 *                        by the unit over restarts; empty when it has registered none.
 *   KCC_LastReceiptType  (version 2) receiptType of that receipt, "0" or "1".
 *   An unknown property fails the call (non-zero return).
 *
 * RECOVERY
 *   A version 2 driver answers KCC_LastReceiptId, KCC_LastReceiptType and KCC_LastControlCode
 *   from the unit's own record, also in a new process after the till was killed. With a
 *   version 1 driver the till can settle a time-out only from the late answer of the call it
 *   waited for; a receipt whose fate it cannot learn is printed with "ERROR!!!" and not sent
 *   again. At start-up it can only trust its own log: a receipt left by a crash with no
 *   control code logged is sent, which registers it twice when the till died between the
 *   unit's answer and the log row. Write a version 2 driver.
 */
#ifndef KOLVANI_CLEANCASH_DRIVER_H
#define KOLVANI_CLEANCASH_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

#define KOLVANI_CLEANCASH_DRIVER_VERSION 2
#define KOLVANI_CLEANCASH_DRIVER_MIN_VERSION 1
#define KOLVANI_CLEANCASH_DRIVER_SYMBOL "kolvani_cleancash_driver"

typedef struct KolvaniCleanCashUnit KolvaniCleanCashUnit;

/* Text properties for getText. */
enum KolvaniCleanCashText {
    KCC_LastControlCode = 1,
    KCC_UnitId = 2,
    KCC_ApiDescription = 3,
    KCC_ApiVersion = 4,
    KCC_OrganisationNumber = 5,
    KCC_PosId = 6,
    KCC_UnitVersion = 7,
    KCC_CashierId = 8,
    KCC_ConnectionString = 9,
    KCC_LastReceiptId = 10,  /* version 2 */
    KCC_LastReceiptType = 11 /* version 2 */
};

typedef struct KolvaniCleanCashDriver {
    int version; /* KOLVANI_CLEANCASH_DRIVER_VERSION */

    /* settings: see SETTINGS. On failure returns NULL with the reason in error (at most
       errorSize bytes including the NUL). */
    KolvaniCleanCashUnit *(*create)(const char *settings, char *error, int errorSize);
    void (*destroy)(KolvaniCleanCashUnit *unit);

    int (*open)(KolvaniCleanCashUnit *unit, const char *connectionString, int *result);
    int (*registerPos)(KolvaniCleanCashUnit *unit, const char *organisationNumber, const char *posId, int *result);
    int (*checkStatus)(KolvaniCleanCashUnit *unit, int *result);
    int (*startReceipt)(KolvaniCleanCashUnit *unit, int *result);
    int (*sendReceipt)(KolvaniCleanCashUnit *unit, const char *dateTime, const char *receiptId, int receiptType,
                       const char *receiptTotal, const char *negativeTotal, const char *vat1, const char *vat2,
                       const char *vat3, const char *vat4, int *result);
    int (*close)(KolvaniCleanCashUnit *unit, int *result);

    int (*getText)(KolvaniCleanCashUnit *unit, int property, char *buffer, int size, int *length);
    /* The position of the argument rejected by the last result 6. */
    int (*lastExtendedError)(KolvaniCleanCashUnit *unit, int *value);

    /* The text of the last failed call, cut as getText cuts. */
    void (*lastError)(KolvaniCleanCashUnit *unit, char *buffer, int size);
} KolvaniCleanCashDriver;

typedef const KolvaniCleanCashDriver *(*KolvaniCleanCashDriverEntry)(void);

#ifdef __cplusplus
}
#endif
#endif
