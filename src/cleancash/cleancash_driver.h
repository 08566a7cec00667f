/* The plain C interface of a control-unit driver library.
 *
 * The till loads the library named by "CleanCash" "Library" (the shipped simulated unit when
 * the key is empty) and calls kolvani_cleancash_driver() once. A real unit's driver implements
 * the same table and can replace the simulator without a rebuild of the till.
 *
 * Texts are UTF-8 and NUL-terminated. Every operation returns 0 when the call was carried out,
 * with the unit's result code in *result (0 = done), or non-zero when the call itself failed
 * (the unit cannot be reached, the driver broke); the text of that failure comes from
 * lastError(). A driver must accept calls from any one thread at a time. */
#ifndef KOLVANI_CLEANCASH_DRIVER_H
#define KOLVANI_CLEANCASH_DRIVER_H

#ifdef __cplusplus
extern "C" {
#endif

#define KOLVANI_CLEANCASH_DRIVER_VERSION 1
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
    KCC_ConnectionString = 9
};

typedef struct KolvaniCleanCashDriver {
    int version; /* KOLVANI_CLEANCASH_DRIVER_VERSION */

    /* settings: "key=value" lines from the till (ConfigFolder, Journal, Scenario). On failure
       returns NULL with the reason in error (at most errorSize bytes including the NUL). */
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

    /* Copies the property (cut to size - 1 bytes) and sets *length to its whole length. */
    int (*getText)(KolvaniCleanCashUnit *unit, int property, char *buffer, int size, int *length);
    int (*lastExtendedError)(KolvaniCleanCashUnit *unit, int *value);

    /* The text of the last failed call, cut as getText cuts. */
    void (*lastError)(KolvaniCleanCashUnit *unit, char *buffer, int size);
} KolvaniCleanCashDriver;

typedef const KolvaniCleanCashDriver *(*KolvaniCleanCashDriverEntry)(void);

#ifdef __cplusplus
}
#endif
#endif
