// The single guard over the interactive NF-e component and the supervised
// treatment of a numbering conflict.
#include <gtest/gtest.h>

#include <thread>

#include "nfce/emission/DocumentosFiscais.h"
#include "testsupport/TesteUtil.h"
#include "nfce/corrections/ConflitoNumeracao.h"
#include "nfce/corrections/UsoComponenteNFe.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;

TEST(UsoComponenteNFe, CorrecaoDuranteEmissaoNaoLimpaODocumentoEmEnvio) {
    int limpezas = 0;
    const auto limpar = [&] { ++limpezas; };
    for (TOcupacaoComponenteNFe ocupado : {TOcupacaoComponenteNFe{true, false, false}, TOcupacaoComponenteNFe{false, true, false},
                                           TOcupacaoComponenteNFe{false, false, true}}) {
        // A copy taken before the attempt lets the checks below notice a refused constructor that
        // had already changed a flag.
        const TOcupacaoComponenteNFe antes = ocupado;
        // Each pass has a different one of the three flags set, so any single kind of running work
        // must be enough to refuse a new use.
        EXPECT_EQ(MensagemDaFalha([&] { TUsoComponenteNFe uso(ocupado, unEnvioOffline, limpar); }),
                  "Aguarde o processamento fiscal em andamento");
        EXPECT_EQ(ocupado.EmitindoComercial, antes.EmitindoComercial);
        EXPECT_EQ(ocupado.EnviandoOffline, antes.EnviandoOffline);
    }
    EXPECT_EQ(limpezas, 0);
    // The loop compares message text; this line pins the exception type as well.
    TOcupacaoComponenteNFe emissao{true, false, false};
    EXPECT_THROW(TUsoComponenteNFe(emissao, unEnvioOffline, limpar), EDocumentoFiscal);

    TOcupacaoComponenteNFe livre;
    QString foraDaInterface;
    // The thread is joined at once, so foraDaInterface is complete before it is read and the
    // comparison itself runs on the main thread. The component is free here, which leaves the
    // calling thread as the only ground for refusal.
    std::thread([&] { foraDaInterface = MensagemDaFalha([&] { TUsoComponenteNFe uso(livre, unEmissaoComercial, limpar); }); }).join();
    EXPECT_EQ(foraDaInterface, "Correcao exige thread da interface");
    EXPECT_EQ(limpezas, 0);

    // Held for the whole use, released and cleaned on a failure too.
    EXPECT_THROW(
        {
            TUsoComponenteNFe uso(livre, unEmissaoComercial, limpar);
            EXPECT_TRUE(livre.EmitindoComercial);
            EXPECT_EQ(MensagemDaFalha([&] { TUsoComponenteNFe outro(livre, unEnvioOffline, limpar); }),
                      "Aguarde o processamento fiscal em andamento");
            throw std::runtime_error("falha do componente");
        },
        std::runtime_error);
    // The flag must be false again although the block ended in an exception, so the release
    // depends on unwinding and not on a call at the end of the use.
    EXPECT_FALSE(livre.EmitindoComercial);
    // The counter stood at 0 before the block, so a single granted use accounts for two cleanings,
    // and the refused inner attempt must add none.
    EXPECT_EQ(limpezas, 2);
}

TEST(ConflitoNumeracao, ReemitirEEncerrarExigemOperadorESupervisor) {
    QStringList chamadas;
    bool supervisor = true;
    TOperacoesConflitoNumeracao op;
    op.ConfirmarVinculo = [&](const QString& v, const QString& m, int t, int o) {
        chamadas << QString("VINCULAR|%1|%2|%3|%4").arg(v, m).arg(t).arg(o);
    };
    op.Resolver = [&](const QString& v, int t, int o, const QString& a, const QString& j) {
        chamadas << QString("%1|%2|%3|%4|%5").arg(a, v).arg(t).arg(o).arg(j);
    };
    op.SupervisorValidado = [&] { return supervisor; };

    // The supervisor check would pass here, so operator 0 alone causes this refusal. The next case
    // turns it round: operator 7 is given and the supervisor is missing.
    EXPECT_EQ(MensagemDaFalha([&] { TratarConflitoNumeracaoNFCe("V1", acnReemitir, "Numero usado por outro PDV", 2, 0, op); }),
              "Operador obrigatorio");
    supervisor = false;
    EXPECT_EQ(MensagemDaFalha([&] { TratarConflitoNumeracaoNFCe("V1", acnEncerrar, "Venda de homologacao", 2, 7, op); }),
              "Resolucao do conflito de numeracao exige supervisor");
    // Neither refused request may have reached a callback.
    EXPECT_TRUE(chamadas.isEmpty());

    supervisor = true;
    TratarConflitoNumeracaoNFCe("V1", acnEncerrar, "  Venda de homologacao  ", 2, 7, op);
    TratarConflitoNumeracaoNFCe("V1", acnVincular, "  XML conferido  ", 2, 7, op);
    // ENCERRAR receives its justification trimmed, while VINCULAR receives the text with its outer
    // blanks intact. The two recorders also order their fields differently, with the text last in
    // one and before the numbers in the other.
    EXPECT_EQ(chamadas, QStringList({"ENCERRAR|V1|2|7|Venda de homologacao", "VINCULAR|V1|  XML conferido  |2|7"}));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
