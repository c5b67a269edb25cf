#pragma once
// A legacy NFC-e coupon paid partly on an integrated card, and the SiTef
// administrative reversals of its card as the administrative journal stores
// them (TB_PDV_TEF_ADMIN and TB_PDV_TEF_ADM_IMP, with the registry's hashes),
// so a test can vary what the reversal's answer says. The coupon is of 150,00:
// 100,00 in cash (payment form 1) and 50,00 on payment form 2 with its card
// transactions in TB_CUPOM_CARTAO.
#include <QJsonObject>
#include <QList>

#include "payments/tef/AdministracaoSiTef.h"
#include "testsupport/fiscal/CupomHistoricoTeste.h"

namespace Kestro::Teste {

inline const QString EmissaoCartaoTeste = QStringLiteral("2026-01-10 10:00:30.125");

struct TCartaoHistoricoTeste {
    QString NSU = QStringLiteral("000777");
    QString Tipo = QStringLiteral("C");
    QString Valor = QStringLiteral("50.00");
};

// The coupon with these card transactions (CIELO, one minute apart from
// EmissaoCartaoTeste plus one minute per coupon number: a transaction's key is
// its terminal, NSU and time). Price, ICMS and the XML's payments are set here.
TCupomHistorico InserirCupomCartaoHistorico(TBancoFiscalTeste& dados, TSimuladorSefaz* sefaz,
                                            TOpcoesCupomHistorico opcoes,
                                            const QList<TCartaoHistoricoTeste>& cartoes = {TCartaoHistoricoTeste{}});

// Whose terminal ran the administrative operation, and over which SiTef route.
struct TContextoAdministracaoTeste {
    QString CNPJ = CNPJFiscalTeste;
    int Terminal = TerminalFiscalTeste;
    int Operador = OperadorFiscalTeste;
    QString Rota;
};

// The answer of a reversal of the card `nsu` on CIELO (credit, function 210,
// version 2, homologation) of operation `id`.
QJsonObject ConteudoEstornoSiTefTeste(const TContextoAdministracaoTeste& contexto, const QString& id,
                                      const QString& nsu = QStringLiteral("000777"),
                                      const QString& valor = QStringLiteral("50.00"));
// A concluded, successful operation with that answer, `ajuste` applied (a
// null value removes the member), and its two receipt copies.
PDV::TEF::TAdministracaoSiTef AdministracaoSiTefTeste(const TContextoAdministracaoTeste& contexto,
                                                      const QJsonObject& ajuste = {},
                                                      const QString& nsu = QStringLiteral("000777"),
                                                      const QString& valor = QStringLiteral("50.00"));
// The operation written to the journal as the administrative registry writes it; its identifier.
QString GravarAdministracaoSiTefTeste(TBancoFiscalTeste& dados, const PDV::TEF::TAdministracaoSiTef& administracao);

} // namespace Kestro::Teste
